/*
 * Copies a computed formula instance into a plain FormulaPicture. The range and id are read first
 * through the instance's own locking accessors. Then, under its mutex, it copies the name, the
 * reference values and each shown line's arguments, cut down to the visible bars. Last comes one
 * rise flag per visible bar from the instance's data. copyValue does the cutting, and
 * PictureValue::at reads the result back by absolute bar number.
 */
#include "views/kline/FormulaPicture.h"

#include <algorithm>
#include <mutex>

#include "formula/FormulaInstance.h"
#include "platform/TextCodec.h"

namespace ostrel {
namespace {

// A series keeps only the bars from first to first+count-1 that it actually has; e.g. first 100,
// count 50 and length 120 copy bars 100 to 119, 20 values. A scalar keeps a numeric reading and a
// text whenever the conversion succeeds.
PictureValue copyValue(const Value& value, int first, int count) {
  PictureValue copy;
  if (value.isSeries()) {
    const Series series = value.asSeries();
    copy.series = true;
    copy.first = std::max(first, 0);
    const int end = std::min(first + count, static_cast<int>(series.length));
    for (int bar = copy.first; bar < end; ++bar) copy.values.push_back(series.data[bar]);
    return copy;
  }
  if (auto real = changeType(value, ValueType::Real)) copy.scalar = real->asReal();
  if (value.isString()) copy.text = utf16ToUtf8(value.asString());
  else if (auto text = changeType(value, ValueType::String)) copy.text = utf16ToUtf8(text->asString());
  return copy;
}

}  // namespace

double PictureValue::at(int bar) const {
  if (!series) return scalar;
  const int k = bar - first;
  return k >= 0 && k < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(k)] : INVALID;
}

FormulaPicture pictureOf(const FormulaInstance& formula) {
  FormulaPicture picture;
  // The accessors lock the instance themselves; read them before holding its lock.
  picture.bound = formula.isBound();
  picture.formulaId = formula.formulaId();
  picture.minimum = formula.minimum();
  picture.maximum = formula.maximum();
  picture.first = formula.first();
  picture.last = formula.last();
  // A last before first gives a count of 0, so every line and the rise flags come out empty rather
  // than negative.
  const int count = std::max(picture.last - picture.first + 1, 0);
  std::lock_guard lock(formula.mutex());
  picture.displayName = formula.displayName();
  picture.referenceValues = formula.referenceValues();
  for (const FormulaLine& line : formula.lines()) {
    PictureLine copy{line.name, line.kind, line.hidden != 0, {}, line.attributes};
    if (!copy.hidden)
      for (const Value& value : line.values) copy.values.push_back(copyValue(value, picture.first, count));
    picture.lines.push_back(std::move(copy));
  }
  const DataContext& data = formula.data();
  for (int k = 0; k < count; ++k) {
    const auto bar = static_cast<std::size_t>(picture.first + k);
    picture.rising.push_back(bar < data.close().size() && data.close()[bar] >= data.open()[bar]);
  }
  return picture;
}

}  // namespace ostrel
