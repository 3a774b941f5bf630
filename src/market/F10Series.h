#pragma once
// One stock's company information (F10): a GBK text split into titled sections, kept in
// f10/<id>.f10 as begin, end and the text.
#include <string>
#include <vector>

#include "market/DataSeries.h"
#include "market/F10Sections.h"

namespace ostrel {

class F10Series : public DataSeries {
 public:
  static constexpr std::int64_t kFutureMargin = 259200;

  explicit F10Series(StockId id = 0);
  ~F10Series() override;

  bool load(const std::string& path, StockId stockId) override;
  bool save(const std::string& path) override;
  bool request(bool earlier) override;
  bool feed(StockId stockId, const ByteBuffer* payload) override;

  std::string text() const;
  // The text of a section ("" when the text has no such section).
  std::string section(const std::string& name) const;
  std::vector<std::string> sectionNames() const;

  bool copyFrom(F10Series& source);

 private:
  std::string text_;
  std::vector<F10Section> sections_;
};

// The diagnosis of a stock: whatever is stored, it shows one cautious text.
class DiagnosisSeries {
 public:
  bool load(const std::string& path);
  bool save(const std::string&) { return true; }
  bool request(bool) { return true; }
  bool feed(const ByteBuffer*) { return true; }
  bool hasText() const { return hasText_; }
  const std::string& text() const { return text_; }  // UTF-8

 private:
  std::string text_;
  bool hasText_ = false;
};

}  // namespace ostrel
