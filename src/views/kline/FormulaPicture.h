#pragma once
// A computed formula as a chart draws it, copied out of its formula instance at the
// chart's update step: the lines with their values over the visible bars, the reference
// lines, the range, and which visible bars rose (for VOLSTICK). A paint reads only this, so
// it takes no lock and sees no later computation.
#include <string>
#include <vector>

#include "formula/Value.h"

namespace ostrel {

class FormulaInstance;

// One argument of a drawing call: a series over the visible bars, or a scalar.
struct PictureValue {
  bool series = false;
  int first = 0;                // the bar of values[0]
  std::vector<float> values;    // the series' values of the visible bars it reaches
  double scalar = INVALID;      // a scalar's numeric reading, INVALID without one
  std::string text;             // a scalar's text (UTF-8), empty without one
  // The value at a bar; INVALID for a bar that was not copied.
  double at(int bar) const;
  friend bool operator==(const PictureValue&, const PictureValue&) = default;
};

struct PictureLine {
  std::u16string name;
  std::u16string kind;
  bool hidden = false;
  std::vector<PictureValue> values;  // none for a hidden line, which is never drawn
  std::vector<std::u16string> attributes;
  friend bool operator==(const PictureLine&, const PictureLine&) = default;
};

struct FormulaPicture {
  bool bound = false;
  int formulaId = 0;
  std::u16string displayName;
  std::vector<PictureLine> lines;
  std::vector<float> referenceValues;
  float minimum = 0;
  float maximum = 0;
  int first = 0;  // the visible bars the formula was computed over
  int last = -1;
  std::vector<bool> rising;  // per visible bar: close at least open
  friend bool operator==(const FormulaPicture&, const FormulaPicture&) = default;
};

// The instance as it was computed last; takes its lock while copying.
FormulaPicture pictureOf(const FormulaInstance& formula);

}  // namespace ostrel
