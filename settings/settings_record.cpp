/*
 * Maps between the 17-number settings record and the lighting. ReadSettingsRecord turns the fields
 * from ReadSettingsFields into optional values and accepts shorter records by taking the missing
 * zone values from earlier fields. SavedSettingsOf and FormatFullRecord go the other way and
 * always write all 17 fields. ReadIntoLighting copies into a Lighting whichever values a read
 * produced.
 */
#include "settings/settings_record.h"

namespace {
// Field k (1-based) of a record; empty when the record lacks it.
class FieldReader {
 public:
  explicit FieldReader(const SettingsFields& fields) : m_fields(fields) {}
  std::optional<int32_t> operator()(std::size_t k) const {
    // k is 1-based, so 0 is refused. A field past count, or past the 17 texts kept, counts as
    // missing.
    if (k < 1 || k > m_fields.count || k > m_fields.texts.size()) return std::nullopt;
    return FieldValue(m_fields.texts[k - 1]);
  }

 private:
  const SettingsFields& m_fields;
};

// Reads field k into `item`; false (stop reading) when the record lacks it.
bool Take(const FieldReader& field, std::size_t k, std::optional<int32_t>& item) {
  item = field(k);
  return item.has_value();
}
}  // namespace

// Stops at the first missing field, keeping the values already read and leaving complete false.
RestoredSettings ReadSettingsRecord(const SettingsFields& fields) {
  RestoredSettings r;
  const FieldReader field(fields);
  const std::size_t n = fields.count;

  // The wheel's colour, kept for the end.
  for (std::size_t c = 0; c < 3; ++c) {
    if (!Take(field, 1 + c, r.wheelRgb[c])) return r;
  }
  // Zone colours.
  if (n <= 7) {
    r.leftColor = r.wheelRgb;
    r.rightColor = r.wheelRgb;
  } else {
    for (std::size_t c = 0; c < 3; ++c) {
      if (!Take(field, 8 + c, r.leftColor[c])) return r;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      if (!Take(field, 11 + c, r.rightColor[c])) return r;
    }
  }
  // Zone modes and Intervals.
  if (n <= 13) {
    if (!Take(field, 6, r.leftMode)) return r;
    r.rightMode = r.leftMode;
    if (!Take(field, 4, r.leftInterval)) return r;
    r.rightInterval = r.leftInterval;
  } else {
    if (!Take(field, 14, r.leftMode)) return r;
    if (!Take(field, 15, r.rightMode)) return r;
    if (!Take(field, 16, r.leftInterval)) return r;
    if (!Take(field, 17, r.rightInterval)) return r;
  }
  if (!Take(field, 4, r.interval)) return r;
  if (!Take(field, 5, r.zoneMask)) return r;
  if (!Take(field, 6, r.mode)) return r;
  if (!Take(field, 7, r.captureSound)) return r;
  r.complete = true;
  return r;
}

std::string FormatFullRecord(const SavedSettings& s) {
  // The order must match the field numbers ReadSettingsRecord reads: 1 to 3 the wheel, 4 interval,
  // 5 zone mask, 6 mode, 7 capture, 8 to 13 zone colours, and 14 to 17 zone modes and intervals.
  const std::array<int32_t, kFullRecordFields> fields = {
      s.wheelRgb[0],   s.wheelRgb[1],   s.wheelRgb[2],   s.interval,     s.zoneMask,
      s.mode,          s.captureSound,  s.leftColor[0],  s.leftColor[1], s.leftColor[2],
      s.rightColor[0], s.rightColor[1], s.rightColor[2], s.leftMode,     s.rightMode,
      s.leftInterval,  s.rightInterval};
  return FormatSettingsRecord(fields);
}

SavedSettings SavedSettingsOf(const Lighting& l) {
  // The wheel is kept as RGB from HsvToRgbTruncated, not as HSV. Brightness, savedMode and the
  // wheel markers go into no field here.
  const Rgb wheel = HsvToRgbTruncated(l.wheel.hue, l.wheel.saturation, l.wheel.value);
  SavedSettings s;
  s.wheelRgb = {wheel.r, wheel.g, wheel.b};
  s.interval = l.interval;
  s.zoneMask = l.zoneMask;
  s.mode = l.mode;
  s.captureSound = l.captureSound ? 1 : 0;
  s.leftColor = {l.left.color.r, l.left.color.g, l.left.color.b};
  s.rightColor = {l.right.color.r, l.right.color.g, l.right.color.b};
  s.leftMode = l.left.mode;
  s.rightMode = l.right.mode;
  s.leftInterval = l.left.interval;
  s.rightInterval = l.right.interval;
  return s;
}

namespace {
void Take(int& into, const std::optional<int32_t>& value) {
  if (value) into = *value;
}
}  // namespace

// A value the read lacks leaves the lighting's current one, as the Take overload above assigns
// only when a value is present. wheelRgb and captureSound are not copied here.
void ReadIntoLighting(const RestoredSettings& r, Lighting& l) {
  Take(l.left.color.r, r.leftColor[0]);
  Take(l.left.color.g, r.leftColor[1]);
  Take(l.left.color.b, r.leftColor[2]);
  Take(l.right.color.r, r.rightColor[0]);
  Take(l.right.color.g, r.rightColor[1]);
  Take(l.right.color.b, r.rightColor[2]);
  Take(l.left.mode, r.leftMode);
  Take(l.right.mode, r.rightMode);
  Take(l.left.interval, r.leftInterval);
  Take(l.right.interval, r.rightInterval);
  Take(l.interval, r.interval);
  Take(l.zoneMask, r.zoneMask);
  Take(l.mode, r.mode);
}
