// Loading the skin images (their ids and key colours are the one table,
// resources/skin_ids.h) once each, at the scale a screen needs.
//
// User-interface thread only.
#pragma once

#include <QImage>
#include <QtGlobal>

#include "resources/skin_ids.h"

// Every image exists at two scales: 1 (the sizes of the table, for ordinary
// screens) and 2 (twice the pixels in each direction, drawn anew for screens
// of a device pixel ratio above 1). Geometry is always given in window
// pixels; an image's devicePixelRatio() tells its scale.

// The scale of the images to draw for a surface shown at the given device
// pixel ratio: 1 up to a ratio of 1, otherwise 2. Ratios between 1 and 2
// (1.25, 1.5) compose at 2 and let Qt scale the finished picture down
// smoothly, which keeps the key-colour cut exact and looks better than
// enlarging the 1x picture; above 2 the 2x set is the sharpest there is.
int SkinScaleFor(qreal devicePixelRatio);

// The decoded image with the given id at `scale` (1 or 2), converted to
// QImage::Format_RGB32, with devicePixelRatio() == scale: from the Qt resource
// ":/skin/<id>.png" at 1, ":/skin/<id>@2x.png" at 2. When there is no 2x
// picture the 1x one is enlarged pixel by pixel (no smoothing, so key pixels
// stay exact). A missing image gives a null QImage, and drawing a null image
// draws nothing.
// Decoding a PNG at every paint (the controls repaint up to 100 times a
// second) is wasted work, so each image is decoded once and kept by id and
// scale for the program's life; the pictures never change while it runs.
const QImage& LoadSkinImage(int id, int scale = 1);

// Puts an image into the table under `id`, replacing what was loaded or
// installed before (converted to Format_RGB32; a null image makes the id
// missing). The image's devicePixelRatio() gives its scale: an image of
// ratio 2 replaces only the 2x picture; one of ratio 1 replaces both, the 2x
// picture becoming its pixel-by-pixel enlargement. For tests and for
// pictures made at run time.
void InstallSkinImage(int id, const QImage& image);

// Forgets every decoded or installed image (tests).
void ClearSkinImageCache();

// The scale an image's device pixel ratio stands for: a whole number >= 1.
int SkinScaleOf(const QImage& image);

// `image` as QImage::Format_RGB32 with the same device pixel ratio (shares
// the data when it already is; a null image stays null).
QImage ToSkinRgb32(const QImage& image);
