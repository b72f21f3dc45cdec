// What assistive technology (a screen reader, through Qt's AT-SPI bridge on
// Linux) learns about the skinned controls, which Qt cannot know since they
// draw themselves: each control's role, its state (pressed, checked,
// disabled, focused), its value (a slider's position, the wheel's colour in
// words and hex, the lamp's connection) and the actions that press it; and
// the events that tell it when these change. The names are the visible
// labels, which the window gives each control (QWidget::setAccessibleName).
//
// User-interface thread only.
#pragma once

class SkinControl;

// Installs, once per process, the factory that gives every skinned control
// its accessible interface. SkinControl's constructor calls it.
void InstallSkinAccessibility();

// Tells assistive technology that what `control` shows changed (a state, a
// value, the highlighted menu row). Called by SkinControl::Refresh when the
// control's look differs from the one last announced; costs nothing while no
// assistive technology listens.
void AnnounceSkinControlChange(SkinControl* control);
