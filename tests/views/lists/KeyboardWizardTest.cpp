// The keyboard wizard over a small code list, formula set and block list: the index's
// keys and its order of matches, and the keys of the wizard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "market/DataFile.h"
#include "platform/CommandNumbers.h"
#include "platform/LittleEndian.h"
#include "platform/TextCodec.h"
#include "views/lists/KeyboardWizard.h"

namespace ostrel {
namespace {

struct Stock {
  StockId id;
  const char* name;  // UTF-8
};

// A code list loaded from a codelist.dat written here.
void loadCodeList(CodeList& list, const std::vector<Stock>& stocks) {
  std::vector<std::uint8_t> file;
  appendLE<std::uint32_t>(file, 0);
  appendLE<std::uint32_t>(file, 0);
  for (const Stock& stock : stocks) {
    appendLE<std::uint32_t>(file, stock.id);
    std::string name = utf8ToGbk(stock.name);
    name.resize(10, '\0');
    file.insert(file.end(), name.begin(), name.end());
  }
  const auto path = std::filesystem::temp_directory_path() / ("ostrel-wizard-" + std::to_string(getpid()) + ".dat");
  ASSERT_TRUE(writeWholeFile(path.string(), file.data(), file.size()));
  ASSERT_TRUE(list.load(path.string()));
  std::filesystem::remove(path);
}

std::vector<std::string> displays(const std::vector<const WizardEntry*>& matches) {
  std::vector<std::string> texts;
  for (const WizardEntry* entry : matches) texts.push_back(entry->display);
  return texts;
}

class KeyboardWizardTest : public ::testing::Test, public KeyboardWizardHost {
 protected:
  void SetUp() override {
    CodeList codes;
    loadCodeList(codes, {{0x1A0001, "上证指数"},
                         {0x601988, "中国银行"},
                         {0x600096, "云天化"},
                         {0x600999, "招商证券"},
                         {0x1000001, "平安银行"},
                         {0x1300104, "乐视网"},
                         {0x1002001, "工银华"}});
    BlockData blocks;
    blocks.blocks = {{0x01000000, utf8ToGbk("行业")}, {0x01000005, utf8ToGbk("有色金属冶炼")}};
    std::vector<WizardEntry> entries = stockEntries(codes);
    entries.push_back({"06", "06 平滑异同平均线-指标", 6 | kWizardFormulaBit});
    entries.push_back({"MACD", "MACD 平滑异同平均线-指标", 6 | kWizardFormulaBit});
    for (const std::vector<WizardEntry>& more : {quickCommandEntries(), blockEntries(blocks)})
      entries.insert(entries.end(), more.begin(), more.end());
    index_ = WizardIndex(std::move(entries));
  }
  void wizardChanged() override { ++changes_; }
  void wizardClosed() override { ++closes_; }
  void notifyFrame(int code, std::uint32_t value, std::uint32_t) override { sent_.push_back({code, value}); }

  std::vector<std::string> typed(const std::string& text) {
    KeyboardWizard w(&index_, nullptr);
    for (char c : text) w.type(c);
    return displays(w.matches());
  }

  WizardIndex index_;
  int changes_ = 0;
  int closes_ = 0;
  std::vector<std::pair<int, std::uint32_t>> sent_;
};

TEST_F(KeyboardWizardTest, InitialsCodesAndTheCompositeAreFoundInOrder) {
  EXPECT_EQ(typed("ZGYH").front(), "ZGYH 中国银行");
  // Behind every key that starts with GYH; among those the shorter and lower keys first.
  EXPECT_EQ(typed("GYH"), (std::vector<std::string>{"GYH 工银华", "ZGYH 中国银行"}));
  const std::vector<std::string> composite = typed("000001");
  EXPECT_EQ(composite, (std::vector<std::string>{"000001 上证指数", "000001 平安银行"}));
  // Typed in lower case, found by either reading of 乐.
  EXPECT_EQ(typed("lsw"), (std::vector<std::string>{"LSW 乐视网"}));
  EXPECT_EQ(typed("YSW"), (std::vector<std::string>{"YSW 乐视网"}));
  // The code 1A0001 is a key of its own as well.
  EXPECT_EQ(typed("1A").front(), "1A0001 上证指数");
}

TEST_F(KeyboardWizardTest, QuickCommandsFormulasAndBlocksCarryTheirCommands) {
  EXPECT_EQ(typed("96").front(), "96 日线");
  EXPECT_EQ(typed("96")[1], "600096 云天化");
  EXPECT_EQ(typed("MACD"), (std::vector<std::string>{"MACD 平滑异同平均线-指标"}));
  // A block by the initials of its first four characters only; headings are no blocks.
  EXPECT_EQ(displays(index_.match("YSJS")), (std::vector<std::string>{"有色金属冶炼[板块]"}));
  EXPECT_TRUE(index_.match("YSJSYL").empty());
  EXPECT_TRUE(index_.match("HY").empty());
  // The chart's tools by their initials, sent as quick commands with their command number.
  const auto drawing = index_.match("HXGJ");
  ASSERT_EQ(displays(drawing), (std::vector<std::string>{"HXGJ 画线工具"}));
  EXPECT_EQ(wizardCommandOf(drawing[0]->data).value, static_cast<std::uint32_t>(cmd::kDrawingToolbar));

  struct Case {
    std::uint32_t data;
    WizardItemKind kind;
    int code;
    std::uint32_t value;
  };
  const Case cases[] = {{0x601988, WizardItemKind::Stock, 4027, 0x601988},
                        {6 | kWizardFormulaBit, WizardItemKind::Formula, 4025, 6},
                        {96 | kWizardCommandBit, WizardItemKind::Command, 4026, 96},
                        {0x01000005 | kWizardBlockBit, WizardItemKind::Block, 4037, 0x01000005}};
  for (const Case& c : cases) {
    EXPECT_EQ(wizardItemKind(c.data), c.kind) << c.data;
    EXPECT_EQ(wizardCommandOf(c.data).code, c.code) << c.data;
    EXPECT_EQ(wizardCommandOf(c.data).value, c.value) << c.data;
  }
}

TEST_F(KeyboardWizardTest, KeysTypeMoveEnterAndClose) {
  KeyboardWizard wizard(&index_, this);
  EXPECT_FALSE(wizard.type(' '));
  EXPECT_FALSE(wizard.type('c', {false, true}));  // Control held
  EXPECT_FALSE(wizard.visible());
  ASSERT_TRUE(wizard.type('9'));
  ASSERT_TRUE(wizard.type('6'));
  EXPECT_TRUE(wizard.visible());
  EXPECT_EQ(wizard.text(), "96");
  EXPECT_EQ(wizard.selected(), 0);
  wizard.keyDown(WizardKey::Down);
  wizard.keyDown(WizardKey::Up);
  wizard.keyDown(WizardKey::Up);
  EXPECT_EQ(wizard.selected(), 0);
  wizard.keyDown(WizardKey::Enter);
  EXPECT_EQ(sent_, (std::vector<std::pair<int, std::uint32_t>>{{4026, 96}}));
  EXPECT_FALSE(wizard.visible());
  EXPECT_EQ(wizard.text(), "");
  EXPECT_EQ(closes_, 1);

  // With Control held Enter sends only a formula's command.
  wizard.type('Z');
  wizard.keyDown(WizardKey::Enter, {false, true});
  EXPECT_EQ(sent_.size(), 1u);
  wizard.type('0');
  wizard.type('6');
  wizard.keyDown(WizardKey::Enter, {false, true});
  EXPECT_EQ(sent_.back(), (std::pair<int, std::uint32_t>{4025, 6}));

  // Backspace down to nothing closes, as does Esc; losing the focus closes with a row selected.
  wizard.type('Z');
  wizard.type('G');
  wizard.keyDown(WizardKey::Backspace);
  EXPECT_EQ(wizard.text(), "Z");
  wizard.keyDown(WizardKey::Backspace);
  EXPECT_FALSE(wizard.visible());
  wizard.type('Q');
  wizard.type('Q');
  wizard.focusLost();
  EXPECT_TRUE(wizard.visible());  // nothing matches QQ: no row selected
  wizard.keyDown(WizardKey::Escape);
  EXPECT_FALSE(wizard.visible());
}

}  // namespace
}  // namespace ostrel
