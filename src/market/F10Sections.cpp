/*
 * Splits F10 text in GBK into titled sections and keeps the process-wide tab names that those
 * titles rename. splitF10Sections scans byte by byte, and a star opens a candidate title. A second
 * star within the expected distance closes the candidate, and if the candidate is part of a known
 * title, a new section starts; any other candidate goes back to the body. Each split renames the
 * first tabs after the sections it finds, under the same mutex that f10TabNames and setF10TabName
 * use.
 */
#include "market/F10Sections.h"

#include <mutex>

#include "platform/TextCodec.h"

namespace ostrel {
namespace {

constexpr unsigned char kStarLead = 0xA1;   // "☆" in GBK
constexpr unsigned char kStarTrail = 0xEE;
constexpr std::size_t kStarBytes = 2;
// Texts shorter than this give no sections at all.
constexpr std::size_t kShortestSplitText = 101;
// Bytes counted from the star's second byte up to the closing star: titles of four or
// five characters end at a count of 9, 10 or 11.
constexpr int kTitleCountMin = 9;
constexpr int kTitleCountMax = 11;

const char* const kTitles[] = {"☆最新提示", "☆公司概况", "☆财务分析", "☆股东研究", "☆股本股改", "☆风险因素",
                               "☆公司报道", "☆行业分析", "☆公司大事", "☆港澳分析", "☆经营分析", "☆主力追踪",
                               "☆分红扩股", "☆高层治理", "☆业内点评", "☆关联个股", "☆股权结构", "☆资本运作",
                               "☆港澳统计", "☆行业题材", "☆发展规划", "☆公告快讯", "☆业内财经"};

std::mutex tabMutex;
std::vector<std::string>& tabs() {
  // Filled once from the first kF10TabCount known titles, with the two star bytes removed.
  static std::vector<std::string> names = [] {
    std::vector<std::string> initial;
    for (std::size_t i = 0; i < kF10TabCount; ++i) initial.push_back(f10KnownTitles()[i].substr(kStarBytes));
    return initial;
  }();
  return names;
}

bool starAt(const std::string& text, std::size_t i) {
  return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == kStarLead &&
         static_cast<unsigned char>(text[i + 1]) == kStarTrail;
}

}  // namespace

const std::vector<std::string>& f10KnownTitles() {
  // Converted from UTF-8 to GBK once, on the first call, so matching runs on the same encoding as
  // the text being split.
  static const std::vector<std::string> titles = [] {
    std::vector<std::string> gbk;
    for (const char* title : kTitles) gbk.push_back(utf8ToGbk(title));
    return gbk;
  }();
  return titles;
}

std::vector<std::string> f10TabNames() {
  std::lock_guard lock(tabMutex);
  return tabs();
}

void setF10TabName(std::size_t index, const std::string& name) {
  std::lock_guard lock(tabMutex);
  if (index < tabs().size()) tabs()[index] = name;
}

std::vector<F10Section> splitF10Sections(const std::string& text) {
  std::vector<F10Section> sections;
  if (text.size() < kShortestSplitText) return sections;

  std::string name;
  std::string body;
  std::string candidate;
  bool inCandidate = false;
  int counter = 0;

  auto storeCurrent = [&] {
    // Text before the first title has no name and is dropped, as is any section with an empty
    // body.
    if (name.empty() || body.empty()) return;
    // As a side effect, the shared tab names follow the titles found, by position.
    if (sections.size() < kF10TabCount) setF10TabName(sections.size(), name);
    sections.push_back({name, body});
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (!inCandidate) {
      if (starAt(text, i)) {
        // Only the star's lead byte is stored here. Its trail byte is added on the next pass and
        // brings counter to 1, so a four-character title ends at 9.
        candidate.assign(1, byte);
        inCandidate = true;
        counter = 0;
      } else {
        body.push_back(byte);
      }
      continue;
    }
    if (starAt(text, i)) {
      const std::string* title = nullptr;
      if (counter >= kTitleCountMin && counter <= kTitleCountMax) {
        for (const auto& known : f10KnownTitles()) {
          // A substring match: the candidate, star included, must appear within a known title.
          if (known.find(candidate) != std::string::npos) {
            title = &known;
            break;
          }
        }
      }
      if (title) {
        storeCurrent();
        name = candidate.substr(kStarBytes);
        body.clear();
        ++i;  // the closing star is consumed
      } else {
        // The closing star's lead byte goes into the body and does not open a new candidate.
        body += candidate;
        body.push_back(byte);  // its trailing byte follows as ordinary text
      }
      candidate.clear();
      inCandidate = false;
      continue;
    }
    candidate.push_back(byte);
    // A candidate that grows past 11 counted bytes without a closing star goes back to the body.
    if (counter == kTitleCountMax) {
      body += candidate;
      candidate.clear();
      inCandidate = false;
    } else {
      ++counter;
    }
  }
  // A candidate still open at the end is kept as body text before the last section is stored.
  if (inCandidate) body += candidate;
  storeCurrent();
  return sections;
}

}  // namespace ostrel
