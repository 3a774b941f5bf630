#pragma once
// Company-information (F10) texts are one GBK text with starred section titles such as
// "☆公司概况"; this splits them into named sections.
#include <string>
#include <utility>
#include <vector>

namespace ostrel {

struct F10Section {
  std::string name;  // GBK, without the star
  std::string text;  // GBK
};

// The known section titles, GBK, with their star, in their fixed order.
const std::vector<std::string>& f10KnownTitles();

// Splits a text at the known titles. Text before the first title and titles that are not
// known stay with the current section; a text of 100 bytes or less is not split.
std::vector<F10Section> splitF10Sections(const std::string& gbkText);

// The 16 tab names shown over the F10 page (GBK): the first 16 known titles at start,
// then the first 16 section names of the latest parsed text.
inline constexpr std::size_t kF10TabCount = 16;
std::vector<std::string> f10TabNames();
void setF10TabName(std::size_t index, const std::string& name);

}  // namespace ostrel
