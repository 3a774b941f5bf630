/*
 * Tests the storage side of the formula set: the RC4 cipher and its process-wide key, how
 * FormulaLibrary reads a UTF-16 XML document, the document builder, the shown-formulas id file,
 * the indicator command table, the .fml source parser, and the default set in the source tree.
 * Most library tests feed FormulaLibrary::reload a document made by utf16Document. An unreadable
 * document leaves the library empty rather than half filled. Pointers handed out by findByName are
 * read under FormulaLibraryHold or acquire/release, because a reload on another thread waits until
 * every holder has released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "formula/FormulaCipher.h"
#include "formula/FormulaDocument.h"
#include "formula/FormulaEngine.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaSetSource.h"
#include "formula/FormulaTranslator.h"
#include "formula/IndicatorCommands.h"
#include "formula/ShownFormulas.h"
#include "market/DataFile.h"
#include "platform/TextCodec.h"
#include "support/Utf16Document.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

using testing::utf16Document;

std::string narrow(std::u16string_view s) { return utf16ToUtf8(s); }

fs::path defaultSetDirectory() { return fs::path(OSTREL_SOURCE_DIR) / "data" / "formulas"; }

// A unique folder made by mkdtemp. The destructor removes it with every file in it, so each test
// starts with nothing on disk.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/ostrel-fstore-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Applying the same key twice must give back the plain text, since RC4 only XORs a keystream into
// the buffer in place.
TEST(FormulaCipherTest, Rc4MatchesTheStandardVectorsAndIsItsOwnInverse) {
  struct Case {
    const char* key;
    const char* plain;
    std::vector<std::uint8_t> cipher;
  };
  const Case cases[] = {
      {"Key", "Plaintext", {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}},
      {"Wiki", "pedia", {0x10, 0x21, 0xBF, 0x04, 0x20}},
      {"Secret", "Attack at dawn", {0x45, 0xA0, 0x1F, 0x64, 0x5F, 0xC3, 0x5B, 0x38, 0x35, 0x52, 0x54, 0x4B, 0x9B, 0xF5}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes(c.plain, c.plain + std::strlen(c.plain));
    rc4Apply(c.key, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, c.cipher) << c.key;
    rc4Apply(c.key, bytes.data(), bytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.plain);
  }
}

// The third case is exactly kFormulaKeyLength bytes, because a two-byte UTF-8 character replaces
// two 'k's, so it can only be rejected for not being ASCII. The key is process-wide, so the test
// restores the default before it ends.
TEST(FormulaCipherTest, KeySettingAcceptsOnlySixtyOneAsciiCharacters) {
  EXPECT_TRUE(isValidFormulaKey(kDefaultFormulaKey));
  EXPECT_EQ(formulaKey(), kDefaultFormulaKey);
  const std::string other(kFormulaKeyLength, 'k');
  EXPECT_FALSE(setFormulaKey(other.substr(1)));
  EXPECT_FALSE(setFormulaKey(other + "k"));
  EXPECT_FALSE(setFormulaKey(std::string(kFormulaKeyLength - 2, 'k') + "\xC3\xA9"));
  EXPECT_EQ(formulaKey(), kDefaultFormulaKey);
  ASSERT_TRUE(setFormulaKey(other));
  EXPECT_EQ(formulaKey(), other);
  ASSERT_TRUE(setFormulaKey(kDefaultFormulaKey));
}

// Two groups, a name defined twice, an empty showname, missing numbers, a formula without
// content, and a three-value yAxis.
const std::u16string kDocument =
    u"<?xml version=\"1.0\"?><tech>"
    u"<id>"
    u"<formula NO=\"100\" name=\"MACD\" showname=\"平滑异同\" des=\"d\" passwd=\"7\" type=\"2\" draw=\"0\">"
    u"<content val=\"DIF:EMA(CLOSE,12)-EMA(CLOSE,26);\"/>"
    u"<args><arg name=\"SHORT\" min=\"2\" max=\"200\" default=\"12\"/><arg name=\"LONG\" min=\"2\" max=\"200\" "
    u"default=\"26\"/></args>"
    u"<yAxis><arg val=\"20\"/><arg val=\"50.5\"/><arg val=\"-80\"/></yAxis>"
    u"</formula>"
    u"<formula NO=\"101\" name=\"KDJ\" showname=\"\" draw=\"1\"><content val=\"K:C;\"/></formula>"
    u"</id>"
    u"<other><formula NO=\"5\" name=\"HIDDEN\"/></other>"
    u"<id>"
    u"<formula NO=\"102\" name=\"MACD\" showname=\"Second MACD\"><content val=\"X:C;\"/></formula>"
    u"<formula name=\"BARE\"/>"
    u"</id>"
    u"</tech><tech><id><formula NO=\"9\" name=\"LATE\"/></id></tech>";

// The order list keeps four entries, including the second MACD, in document order across both id
// groups, while size counts only the three distinct names. The other element and the second tech
// element contribute nothing.
TEST(FormulaLibraryTest, ReloadReadsEveryGroupAsTheDocumentSays) {
  FormulaLibrary library;
  const auto document = utf16Document(kDocument);
  ASSERT_TRUE(library.reload(document));

  using Entry = FormulaLibrary::OrderEntry;
  const std::vector<Entry> expectedOrder = {{100, u"平滑异同"}, {101, u"KDJ"}, {102, u"Second MACD"}, {0, u"BARE"}};
  EXPECT_EQ(library.order(), expectedOrder);
  EXPECT_EQ(library.size(), 3u);

  FormulaLibraryHold hold(library);
  const FormulaDefinition* macd = library.findByName(u"MACD");
  ASSERT_NE(macd, nullptr);
  EXPECT_EQ(macd->id, 100);  // the first definition keeps the name
  EXPECT_EQ(macd->description, u"d");
  EXPECT_EQ(macd->protection, 7);
  EXPECT_EQ(macd->type, 2);
  EXPECT_EQ(macd->text, u"DIF:EMA(CLOSE,12)-EMA(CLOSE,26);");
  ASSERT_EQ(macd->parameters.size(), 2u);
  EXPECT_EQ(macd->parameters[1].name, u"LONG");
  EXPECT_EQ(macd->parameters[1].min, u"2");
  EXPECT_EQ(macd->parameters[1].max, u"200");
  EXPECT_EQ(macd->parameters[1].defaultValue, u"26");
  // All three yAxis values are kept in document order, as floats.
  EXPECT_EQ(macd->referenceValues, (std::vector<float>{20.0f, 50.5f, -80.0f}));

  const FormulaDefinition* kdj = library.findByName(u"KDJ");
  ASSERT_NE(kdj, nullptr);
  EXPECT_EQ(kdj->displayName, u"KDJ");
  // An empty showname falls back to the name as the display name.
  EXPECT_EQ(kdj->drawTarget, 1);

  const FormulaDefinition* bare = library.findByName(u"BARE");
  ASSERT_NE(bare, nullptr);
  // A formula with no NO, type, draw, passwd or content reads as 0 for each number and as empty
  // text.
  EXPECT_EQ(bare->id, 0);
  EXPECT_EQ(bare->type, 0);
  EXPECT_EQ(bare->drawTarget, 0);
  EXPECT_EQ(bare->protection, 0);
  EXPECT_TRUE(bare->text.empty());

  // Names are matched case-sensitively.
  EXPECT_EQ(library.findByName(u"macd"), nullptr);
  EXPECT_EQ(library.findByName(u"HIDDEN"), nullptr);
  EXPECT_EQ(library.findByName(u"LATE"), nullptr);
  EXPECT_EQ(library.findById(102), nullptr);  // the second MACD is reachable only through the order list
  ASSERT_NE(library.findById(101), nullptr);
  EXPECT_EQ(library.findById(101)->name, u"KDJ");
  EXPECT_EQ(library.nameById(100), u"MACD");
  EXPECT_EQ(library.nameById(555), u"");
  EXPECT_EQ(library.idByDisplayName(u"Second MACD"), 102);
  EXPECT_EQ(library.idByDisplayName(u"MACD"), 0);  // display names, not names
  EXPECT_EQ(library.idByDisplayName(u"KDJ"), 101);
}

// When several formulas share an id, nameById gives the name first in name order, AA, not ZZ,
// which comes first in the document.
TEST(FormulaLibraryTest, FindByIdWalksInNameOrder) {
  FormulaLibrary library;
  ASSERT_TRUE(library.reload(utf16Document(
      u"<tech><id><formula NO=\"3\" name=\"ZZ\"/><formula NO=\"3\" name=\"AA\"/><formula NO=\"3\" name=\"MM\"/></id>"
      u"</tech>")));
  EXPECT_EQ(library.nameById(3), u"AA");
}

// A second reload of the same document replaces the contents rather than appending to them, so the
// order and size are unchanged.
TEST(FormulaLibraryTest, ReloadingTwiceGivesTheSameContents) {
  FormulaLibrary library;
  const auto document = utf16Document(kDocument);
  ASSERT_TRUE(library.reload(document));
  const auto order = library.order();
  const auto size = library.size();
  ASSERT_TRUE(library.reload(document));
  EXPECT_EQ(library.order(), order);
  EXPECT_EQ(library.size(), size);
}

// Each case first loads the good document, so an empty library afterwards shows that the failed
// reload cleared it. "no mark" drops the two FF FE bytes. "odd length" is the mark plus one byte,
// which is not a whole UTF-16 unit.
TEST(FormulaLibraryTest, AnUnreadableDocumentEmptiesTheLibrary) {
  const auto good = utf16Document(kDocument);
  const std::vector<std::uint8_t> withoutMark(good.begin() + 2, good.end());
  auto truncated = good;
  truncated.resize(truncated.size() / 2);
  auto wrongKey = good;
  rc4Apply("some other key", wrongKey.data(), wrongKey.size());
  const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
      {"empty", {}},
      {"no mark", withoutMark},
      {"truncated", truncated},
      {"wrong key", wrongKey},
      {"no tech", utf16Document(u"<root><id><formula name=\"X\"/></id></root>")},
      {"odd length", std::vector<std::uint8_t>{0xFF, 0xFE, '<'}},
  };
  for (const auto& [what, document] : cases) {
    FormulaLibrary library;
    ASSERT_TRUE(library.reload(good));
    EXPECT_FALSE(library.reload(document)) << what;
    EXPECT_EQ(library.size(), 0u) << what;
    EXPECT_TRUE(library.order().empty()) << what;
    EXPECT_EQ(library.findByName(u"MACD"), nullptr) << what;
  }
}

// acquire holds the library, so the reload started on the other thread must block. The 50 ms sleep
// only gives it time to try. The held pointer stays readable until release lets the reload run and
// empty the library.
TEST(FormulaLibraryTest, ReloadWaitsForTheHolderToRelease) {
  FormulaLibrary library;
  ASSERT_TRUE(library.reload(utf16Document(kDocument)));
  library.acquire();
  const FormulaDefinition* held = library.findByName(u"KDJ");
  std::atomic<bool> reloaded = false;
  std::thread reloader([&] {
    library.reload(utf16Document(u"<tech/>"));
    reloaded = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(reloaded);
  EXPECT_EQ(held->name, u"KDJ");  // still valid while held
  library.release();
  reloader.join();
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(library.size(), 0u);
  EXPECT_EQ(library.useCount(), 0);
}

// The display name has every character XML escapes, the description has a newline, and the text
// has CJK, a brace comment and quotes. Each must come back unchanged through build and parse. The
// document starts with the FF FE mark.
TEST(FormulaDocumentTest, BuiltDocumentReadsBackTheSameDefinitions) {
  FormulaDefinition a;
  a.id = 7;
  a.name = u"测试";
  a.displayName = u"A <&> \"quoted\" 'text'";
  a.description = u"line one\nline two";
  a.protection = 3;
  a.type = 1;
  a.drawTarget = 1;
  a.parameters = {{u"N", u"1", u"100", u"9"}, {u"M", u"-5", u"5.5", u"0"}};
  a.referenceValues = {-100.0f, 0.25f, 100.0f};
  a.text = u"X:=C>O AND C<2;{note}DRAWTEXT(X,L,'买'),COLORRED;";
  FormulaDefinition b;
  b.id = 8;
  b.name = u"B";
  b.displayName = u"B";
  b.text = u"B:C;";
  const auto document = buildFormulaDocument({{{a}}, {{b}}});
  ASSERT_GE(document.size(), 2u);
  EXPECT_EQ(document[0], 0xFF);
  EXPECT_EQ(document[1], 0xFE);
  std::string error;
  auto parsed = parseFormulaDocument(document.data(), document.size(), &error);
  ASSERT_TRUE(parsed) << error;
  ASSERT_EQ(parsed->size(), 2u);
  const FormulaDefinition& r = (*parsed)[0];
  EXPECT_EQ(r.id, a.id);
  EXPECT_EQ(r.name, a.name);
  EXPECT_EQ(r.displayName, a.displayName);
  EXPECT_EQ(r.description, a.description);
  EXPECT_EQ(r.protection, a.protection);
  EXPECT_EQ(r.type, a.type);
  EXPECT_EQ(r.drawTarget, a.drawTarget);
  ASSERT_EQ(r.parameters.size(), 2u);
  EXPECT_EQ(r.parameters[1].min, u"-5");
  EXPECT_EQ(r.parameters[1].max, u"5.5");
  EXPECT_EQ(r.referenceValues, a.referenceValues);
  EXPECT_EQ(r.text, a.text);
  EXPECT_EQ((*parsed)[1].name, u"B");
  EXPECT_TRUE((*parsed)[1].parameters.empty());
}

// A missing file gives the default tabs 100 to 104. An empty file gives an empty list, not the
// defaults. Ids are read as raw 4-byte values.
TEST(ShownFormulasTest, ReadsIdsOrTheDefaultTabs) {
  TempDir dir;
  EXPECT_EQ(readShownFormulas(dir.file("missing.dat")), (std::vector<std::uint32_t>{100, 101, 102, 103, 104}));

  const std::uint32_t ids[] = {7, 9};
  ASSERT_TRUE(writeWholeFile(dir.file("eight.dat"), ids, sizeof ids));
  EXPECT_EQ(readShownFormulas(dir.file("eight.dat")), (std::vector<std::uint32_t>{7, 9}));

  const std::uint8_t ragged[] = {7, 0, 0, 0, 9, 0};  // a partial id at the end is ignored
  ASSERT_TRUE(writeWholeFile(dir.file("ragged.dat"), ragged, sizeof ragged));
  EXPECT_EQ(readShownFormulas(dir.file("ragged.dat")), (std::vector<std::uint32_t>{7}));

  ASSERT_TRUE(writeWholeFile(dir.file("empty.dat"), "", 0));
  EXPECT_TRUE(readShownFormulas(dir.file("empty.dat")).empty());
}

// The second write must truncate the file: two ids leave exactly 8 bytes and nothing of the six
// written before.
TEST(ShownFormulasTest, WritesTheListWhole) {
  TempDir dir;
  const std::string path = dir.file("showformula.dat");
  ASSERT_TRUE(writeShownFormulas({101, 102, 103, 104, 105, 106}, path));
  ASSERT_TRUE(writeShownFormulas({200, 100}, path));
  auto bytes = readWholeFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 8u);
  EXPECT_EQ(readShownFormulas(path), (std::vector<std::uint32_t>{200, 100}));
}

// indicatorCommand maps a command number to a row naming a formula. indicatorFormulaId resolves
// that name in the library and gives nullopt when the name is absent. A use count of 0 at the end
// shows that the lookups release what they hold.
TEST(IndicatorCommandsTest, CommandsSelectFormulasByName) {
  FormulaLibrary library;
  ASSERT_TRUE(library.reload(utf16Document(
      u"<tech><id><formula NO=\"237\" name=\"ZYNT\"/><formula NO=\"200\" name=\"JPMM\"/></id></tech>")));
  struct Case {
    int command;
    std::u16string_view name;
    std::optional<int> id;
  };
  const Case cases[] = {
      {6045, u"ZYNT", 237}, {6002, u"ZYNT", 237}, {6001, u"JPMM", 200},
      {6003, u"CDW", std::nullopt},  // not in the library: the view only switches
      {6050, u"BDW", std::nullopt},
  };
  for (const auto& c : cases) {
    auto row = indicatorCommand(c.command);
    ASSERT_TRUE(row) << c.command;
    EXPECT_EQ(row->formulaName, c.name) << c.command;
    EXPECT_EQ(indicatorFormulaId(library, c.command), c.id) << c.command;
  }
  EXPECT_EQ(std::string(indicatorCommand(6028)->menuText), "均线指标(MA1)");
  // Numbers on each side of the table's range, and 0, have no row and no formula id.
  for (int outside : {6000, 6051, 0}) {
    EXPECT_FALSE(indicatorCommand(outside)) << outside;
    EXPECT_FALSE(indicatorFormulaId(library, outside)) << outside;
  }
  EXPECT_EQ(library.useCount(), 0);
}

// Each source lacks or breaks one thing parseFormulaSource requires: the header separator, the id,
// a numeric id, a known key, a full param, numeric yaxis values or non-blank text. Each must fail
// with a non-empty error.
TEST(FormulaSetSourceTest, RejectsMalformedSources) {
  const std::pair<const char*, const char*> cases[] = {
      {"no separator", "id: 1\nname: X\nX:C;\n"},
      {"no id", "name: X\n---\nX:C;\n"},
      {"id not a number", "id: 1a\nname: X\n---\nX:C;\n"},
      {"unknown key", "id: 1\nname: X\ncolour: red\n---\nX:C;\n"},
      {"short param", "id: 1\nname: X\nparam: N 1 2\n---\nX:C;\n"},
      {"bad yaxis", "id: 1\nname: X\nyaxis: 1 two\n---\nX:C;\n"},
      {"empty text", "id: 1\nname: X\n---\n  \n"},
  };
  for (const auto& [what, text] : cases) {
    std::string error;
    EXPECT_FALSE(parseFormulaSource(text, &error)) << what;
    EXPECT_FALSE(error.empty()) << what;
  }
  // A NUL has no form in the XML document the set travels in.
  constexpr char kWithNul[] = "id: 1\nname: X\n---\nX:C;\0Y:O;\n";
  std::string error;
  EXPECT_FALSE(parseFormulaSource(std::string_view(kWithNul, sizeof kWithNul - 1), &error));
  // The NUL sits on the fourth line counting from 1, and the error must name that line.
  EXPECT_NE(error.find("line 4"), std::string::npos) << error;
  // Nor does a carriage return inside a line survive it; one ending a line is fine.
  EXPECT_FALSE(parseFormulaSource("id: 1\nname: X\rY\n---\nX:C;\n", &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  // A CRLF line ending is stripped and accepted. Only a lone CR inside a line is refused.
  EXPECT_TRUE(parseFormulaSource("id: 1\r\nname: X\r\n---\r\nX:C;\r\n", &error)) << error;
}

// Lines starting with '#' are skipped and repeated des lines are joined with a newline. A
// statement split across lines is joined with its indentation reduced to one space, and blank
// lines and CRLF endings vanish, so each statement ends up directly after the previous one.
TEST(FormulaSetSourceTest, JoinsStatementsOntoOneLine) {
  std::string error;
  auto definition = parseFormulaSource(
      "# a comment\nid: 5\nname: T\ndes: first\ndes: second\nparam: N 1 99 9\nyaxis: 20 80\n---\n"
      "A:=MA(C,\n   N);\r\nB:A,COLORRED;\n\nDRAWTEXT(B>C,L,'x');\n",
      &error);
  ASSERT_TRUE(definition) << error;
  EXPECT_EQ(definition->id, 5);
  EXPECT_EQ(definition->displayName, u"T");
  EXPECT_EQ(definition->description, u"first\nsecond");
  EXPECT_EQ(definition->referenceValues, (std::vector<float>{20, 80}));
  EXPECT_EQ(definition->text, u"A:=MA(C, N);B:A,COLORRED;DRAWTEXT(B>C,L,'x');");
}

// The functions a formula may call, and the drawing functions.
const std::set<std::string> kCallable = {
    "HHV",     "RGB",      "LLV",     "REF",       "EMA",      "EXPMA",     "EXPMEMA", "MA",        "SMA",
    "STD",     "AVEDEV",   "ABS",     "ACOS",      "ASIN",     "ATAN",      "SUM",     "MIN",       "MAX",
    "NOT",     "IF",       "IFF",     "IFN",       "CROSS",    "UPNDAY",    "DOWNNDAY", "FILTER",   "COUNT",
    "REVERSE", "BARSLAST", "HHVBARS", "LLVBARS",   "BARSCOUNT", "SUMBARS",  "BACKSET", "DMA",       "ZIG",
    "WINNER",  "EVERY",    "SLOPE",   "STICKLINE", "DRAWICON", "DRAWTEXT",  "DRAWBAND", "DRAWLINE", "PLOYLINE",
    "DRAWKLINE"};

// The default set must supply the common indicators by name, a formula for every indicator
// command, the default shown ids, and the main-chart placement the program expects.
TEST(DefaultFormulaSetTest, HoldsEveryFormulaTheProgramAsksFor) {
  std::string error;
  auto set = loadFormulaSet(defaultSetDirectory().string(), &error);
  ASSERT_TRUE(set) << error;
  ASSERT_GE(set->groups.size(), 2u);
  FormulaLibrary library;
  ASSERT_TRUE(library.reload(buildFormulaDocument(set->groups)));
  // The order lists every formula while size counts distinct names, so equality means no name
  // repeats.
  EXPECT_EQ(library.size(), library.order().size()) << "names are unique";

  for (std::u16string_view name : {u"MA", u"VOL", u"MACD", u"KDJ", u"DMI", u"DMA", u"FSL", u"TRIX", u"CR", u"BRAR",
                                   u"RSI", u"BOLL", u"WR", u"BIAS", u"CCI", u"OBV", u"ROC", u"PSY", u"EXPMA"}) {
    EXPECT_NE(library.findByName(name), nullptr) << narrow(name);
  }
  for (int command = cmd::kFirstIndicator; command <= cmd::kLastIndicator; ++command) {
    EXPECT_TRUE(indicatorFormulaId(library, command)) << command;
  }
  for (std::u16string_view pool : {u"ZJMM", u"CDW", u"CZQS", u"ZLCPGJ", u"DDXZ", u"DXJL", u"DKNL"}) {
    const FormulaDefinition* definition = library.findByName(pool);
    ASSERT_NE(definition, nullptr) << narrow(pool);
    // Each of these pool formulas must have drawTarget 1.
    EXPECT_EQ(definition->drawTarget, 1) << narrow(pool) << " is put on the main chart";
  }
  for (std::uint32_t id : kDefaultShownFormulas) EXPECT_NE(library.findById(static_cast<int>(id)), nullptr) << id;
  EXPECT_EQ(library.findByName(u"MA")->drawTarget, 1);
  EXPECT_EQ(library.findByName(u"MACD")->drawTarget, 0);
}

// For each definition: a description, parameter defaults within min and max, a clean translation,
// at least one shown line, line names without control whitespace, and each script ending in ';'.
TEST(DefaultFormulaSetTest, EveryFormulaTranslatesAndCallsOnlyKnownFunctions) {
  std::string error;
  auto set = loadFormulaSet(defaultSetDirectory().string(), &error);
  ASSERT_TRUE(set) << error;
  FormulaTranslator translator;
  // "AND (" is the operator; a call has its parenthesis right after the name.
  const std::regex call(R"(([A-Za-z_][A-Za-z0-9_]*)\()");
  for (const auto& group : set->groups) {
    for (const auto& definition : group.formulas) {
      const std::string name = narrow(definition.name);
      EXPECT_FALSE(definition.description.empty()) << name;
      for (const auto& parameter : definition.parameters) {
        const float low = std::stof(narrow(parameter.min)), high = std::stof(narrow(parameter.max));
        const float value = std::stof(narrow(parameter.defaultValue));
        EXPECT_TRUE(low <= value && value <= high) << name << " " << narrow(parameter.name);
      }
      std::vector<FormulaLine> lines;
      ASSERT_TRUE(translator.parseFormula(definition.text, lines)) << name;
      bool drawn = false;
      for (const auto& line : lines) {
        drawn = drawn || line.hidden == 0;
        EXPECT_EQ(line.name.find_first_of(u"\r\n\t"), std::u16string::npos) << name;
        EXPECT_EQ(line.script.back(), u';') << name;
      }
      EXPECT_TRUE(drawn) << name << " draws nothing";
      const std::string text = narrow(definition.text);
      // Every identifier followed directly by '(' is taken as a call and must be a known function
      // or drawing function.
      for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
        EXPECT_TRUE(kCallable.count((*it)[1].str())) << name << " calls " << (*it)[1].str();
      }
      // The formula text must not contain the two-character "==".
      EXPECT_EQ(text.find("=="), std::string::npos) << name;
    }
  }
}

// Every function of the built-in library with its minimum argument count, each answering
// with a series of the right length: enough to run every statement through the script
// engine, so that a misspelt variable, a missing parenthesis or a wrong argument count
// fails here rather than in a chart.
const std::pair<const char16_t*, std::size_t> kBuiltins[] = {
    {u"HHV", 2},      {u"RGB", 3},       {u"LLV", 2},      {u"REF", 2},     {u"EMA", 2},      {u"EXPMA", 2},
    {u"EXPMEMA", 2},  {u"MA", 2},        {u"SMA", 3},      {u"STD", 2},     {u"AVEDEV", 2},   {u"ABS", 1},
    {u"ACOS", 1},     {u"ASIN", 1},      {u"ATAN", 1},     {u"SUM", 2},     {u"MIN", 2},      {u"MAX", 2},
    {u"NOT", 1},      {u"IF", 3},        {u"IFF", 3},      {u"IFN", 3},     {u"CROSS", 2},    {u"UPNDAY", 2},
    {u"DOWNNDAY", 2}, {u"FILTER", 2},    {u"COUNT", 2},    {u"REVERSE", 1}, {u"BARSLAST", 1}, {u"HHVBARS", 2},
    {u"LLVBARS", 2},  {u"BARSCOUNT", 1}, {u"SUMBARS", 2},  {u"BACKSET", 2}, {u"DMA", 2},      {u"ZIG", 2},
    {u"WINNER", 1},   {u"EVERY", 2},     {u"SLOPE", 2}};

// Answers any call with a series as long as the bar count. A series argument is copied and padded
// with 0 past its end. A scalar is converted to a real and repeated, and a scalar that cannot
// convert fails the call.
bool shapeOnly(FormulaRuntime& runtime, std::span<const Value> args, Value& out) {
  const Series s = runtime.newSeries(runtime.data().barCount());
  if (args[0].isSeries()) {
    const Series in = args[0].asSeries();
    for (std::uint32_t i = 0; i < s.length; ++i) s.data[i] = i < in.length ? in.data[i] : 0.0f;
  } else {
    auto number = changeType(args[0], ValueType::Real);
    if (!number) return false;
    std::fill(s.data, s.data + s.length, static_cast<float>(number->asReal()));
  }
  out = Value::series(s);
  return true;
}

// Every builtin is registered with shapeOnly at its minimum argument count, so running a formula
// tests its names, syntax and argument counts but not the values it computes. Each formula is
// bound over 300 synthetic bars, must keep all its parameters, and must collect values on every
// shown line.
TEST(DefaultFormulaSetTest, EveryFormulaBindsAndEveryDrawnLineRuns) {
  std::string error;
  auto set = loadFormulaSet(defaultSetDirectory().string(), &error);
  ASSERT_TRUE(set) << error;
  FormulaEngine engine;
  for (const auto& [name, count] : kBuiltins) engine.functions().add(name, count, shapeOnly);
  std::vector<KBar> bars(300);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const float open = 10.0f + static_cast<float>(i % 17) * 0.3f;
    bars[i] = KBar{1262304000 + static_cast<std::int32_t>(i) * 86400, open, open + 0.5f, open - 0.4f,
                   open + (i % 3 ? 0.2f : -0.2f), 1000.0f + static_cast<float>(i), 1.2e4f};
  }
  FormulaData data;
  data.bars = &bars;
  for (const auto& group : set->groups) {
    for (const auto& definition : group.formulas) {
      const std::string name = narrow(definition.name);
      auto instance = engine.create(nullptr);
      ASSERT_TRUE(instance->bind(definition)) << name;
      EXPECT_EQ(instance->parameters().size(), definition.parameters.size()) << name << ": a parameter was dropped";
      instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
      ASSERT_TRUE(instance->compute()) << name;
      for (const auto& line : instance->lines()) {
        if (line.hidden) continue;
        EXPECT_FALSE(line.values.empty()) << name << ": " << narrow(line.script) << " did not run";
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
