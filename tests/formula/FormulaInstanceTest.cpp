#include "formula/FormulaEngine.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

namespace ostrel {
namespace {

// 2010-05-20 00:00 market time.
std::int32_t may20() {
  std::tm t{};
  t.tm_year = 110;
  t.tm_mon = 4;
  t.tm_mday = 20;
  return static_cast<std::int32_t>(timegm(&t)) - 8 * 3600;
}

std::vector<KBar> makeBars(std::size_t n) {
  std::vector<KBar> bars(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float open = 10.0f + static_cast<float>(i % 100);
    const float close = open + (i % 2 ? 1.0f : -1.0f);  // odd bars rise
    bars[i] = KBar{may20() + static_cast<std::int32_t>(i % 10000) * 86400, open, open + 2, open - 2, close,
                   100.0f * static_cast<float>(i + 1), 1.5f};
  }
  return bars;
}

bool twice(FormulaRuntime& runtime, std::span<const Value> args, Value& out) {
  const Series in = args[0].asSeries();
  const Series s = runtime.newSeries(in.length);
  for (std::uint32_t i = 0; i < in.length; ++i) s.data[i] = in.data[i] * 2;
  out = Value::series(s);
  return true;
}

class FormulaInstanceTest : public ::testing::Test {
 public:
  FormulaInstanceTest() {
    engine.functions().add(u"TWICE", 1, twice);
    engine.functions().add(u"CURRBARSCOUNT", 0, twice);
    data.bars = &bars;
    data.stock = makeStockId(Market::SZ, 0x000001);
  }
  // Binds and computes a formula text over the fixture bars, all visible.
  void evaluate(std::u16string text, std::vector<FormulaParameter> parameters = {}) {
    FormulaDefinition d;
    d.id = ++nextId;
    d.text = std::move(text);
    d.parameters = std::move(parameters);
    ASSERT_TRUE(instance->bind(d));
    instance->setData(data, 0, static_cast<int>(bars.size()) - 1);
    ASSERT_TRUE(instance->compute());
  }
  const FormulaLine& line(std::size_t i) const { return instance->lines().at(i); }
  // Value k of line i as a series.
  std::vector<float> series(std::size_t i, std::size_t k = 0) const {
    const Value& v = line(i).values.at(k);
    EXPECT_TRUE(v.isSeries());
    if (!v.isSeries()) return {};
    return std::vector<float>(v.asSeries().data, v.asSeries().data + v.asSeries().length);
  }

  FormulaEngine engine;
  std::unique_ptr<FormulaInstance> instance = engine.create(nullptr);
  std::vector<KBar> bars = makeBars(6);
  FormulaData data;
  int nextId = 0;
};

TEST_F(FormulaInstanceTest, DrawnLineCollectsItsSeries) {
  evaluate(u"X:C;");
  ASSERT_EQ(line(0).values.size(), 1u);
  EXPECT_EQ(series(0), (std::vector<float>{9, 12, 11, 14, 13, 16}));
  EXPECT_EQ(instance->runtime().outputs().size(), 1u);
}

TEST_F(FormulaInstanceTest, FailingLineDoesNotStopLaterLines) {
  evaluate(u"X:1/0;Y:C-O;Z:UNKNOWNNAME;W:TWICE();");
  EXPECT_TRUE(line(0).values.empty());
  EXPECT_EQ(series(1), (std::vector<float>{-1, 1, -1, 1, -1, 1}));
  EXPECT_TRUE(line(2).values.empty());
  EXPECT_TRUE(line(3).values.empty());  // fewer arguments than the function needs
}

TEST_F(FormulaInstanceTest, SeriesOperatorsMarkInvalidBars) {
  evaluate(u"A:CLOSE/0;B:-(C*0+DRAWNULL);E:(C>O)=1;F:1=(C*0+DRAWNULL);G:C+DRAWNULL;H:C>O AND C>10;"
           u"I:(C>O)~0;J:TWICE(C);K:CURRBARSCOUNT(C);L:C*2-O/2;");
  const float I = INVALID;
  EXPECT_EQ(series(0), std::vector<float>(6, I));
  EXPECT_EQ(series(1), std::vector<float>(6, 1000000.0f));
  EXPECT_EQ(series(2), (std::vector<float>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(series(3), std::vector<float>(6, 0));
  EXPECT_EQ(series(4), std::vector<float>(6, I));
  EXPECT_EQ(series(5), (std::vector<float>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(series(6), (std::vector<float>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(series(7), (std::vector<float>{18, 24, 22, 28, 26, 32}));
  EXPECT_TRUE(line(8).values.empty());
  EXPECT_EQ(series(9), (std::vector<float>{13, 18.5, 16, 21.5, 19, 24.5}));
}

TEST_F(FormulaInstanceTest, LinesSeeEarlierAssignments) {
  evaluate(u"A:=C;A:=A*2;B:A+1;");
  EXPECT_EQ(series(2), (std::vector<float>{19, 25, 23, 29, 27, 33}));
}

TEST_F(FormulaInstanceTest, NotOperatorNegatesASeriesBarByBar) {
  // It binds tighter than a comparison: C>O NOT compares C with NOT O.
  evaluate(u"A:(C>O) NOT ;B:(C>O)!;D:IF(C<O,DRAWNULL,C-O-1) NOT ;E:C>O NOT ;F:(C>O) NOT  NOT ;");
  const float I = INVALID;
  EXPECT_EQ(series(0), (std::vector<float>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(series(1), (std::vector<float>{1, 0, 1, 0, 1, 0}));
  EXPECT_EQ(series(2), (std::vector<float>{I, 1, I, 1, I, 1}));
  EXPECT_EQ(series(3), std::vector<float>(6, 1));
  EXPECT_EQ(series(4), (std::vector<float>{0, 1, 0, 1, 0, 1}));
}

TEST_F(FormulaInstanceTest, StickLineCollectsOnlyWhenDrawn) {
  evaluate(u"STICKLINE(C>O,C,O,2,0),COLORRED;S:=STICKLINE(C>O,C,O,2,0);T:S;");
  EXPECT_EQ(line(0).kind, u"STICKLINE");
  EXPECT_EQ(line(0).values.size(), 5u);
  EXPECT_TRUE(line(0).values[3] == Value::integer(2));
  EXPECT_TRUE(line(1).values.empty());
  EXPECT_EQ(series(2), (std::vector<float>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(instance->runtime().outputs().size(), 6u);
}

TEST_F(FormulaInstanceTest, HiddenDrawLineComputesItsSegments) {
  // Falling bars open a segment at their low, the next rising bar closes it at its high.
  evaluate(u"A:=DRAWLINE(C>O,H,C<O,L,0);B:=DRAWLINE(C>O,H,C<O,L,1);D:=DRAWLINE(1,H,C<O,9,0);"
           u"X:A;Y:B;Z:D;DRAWLINE(C>O,H,C<O,L,0);");
  const float I = INVALID;
  EXPECT_TRUE(line(0).values.empty());
  EXPECT_EQ(series(3), (std::vector<float>{8, 13, 10, 15, 12, 17}));
  EXPECT_EQ(series(4), (std::vector<float>{8, 13, 10, 15, 12, I}));  // from the newest bar back
  EXPECT_EQ(series(5), (std::vector<float>{9, 13, 9, 15, 9, 17}));
  // As a drawn line it stays a drawing call that collects its arguments.
  EXPECT_EQ(line(6).values.size(), 5u);
}

TEST_F(FormulaInstanceTest, DataNames) {
  data.period = static_cast<int>(KPeriod::Week);
  evaluate(u"D:DATE;P:PERIOD;K:CAPITAL;AD:ADVANCE+DECLINE;S:DRAWDATA_SIZE;AM:AMOUNT;V:VOL();Q:H-L;");
  EXPECT_FLOAT_EQ(series(0)[0], 1100520.0f);
  EXPECT_FLOAT_EQ(series(0)[1], 1100521.0f);
  EXPECT_TRUE(line(1).values[0] == Value::real(6));
  EXPECT_TRUE(line(2).values[0] == Value::real(10000000));
  EXPECT_TRUE(line(3).values[0] == Value::real(0));
  EXPECT_TRUE(line(4).values[0] == Value::real(6));
  EXPECT_EQ(series(5)[0], 1500.0f);
  EXPECT_EQ(series(6)[5], 600.0f);
  EXPECT_EQ(series(7), std::vector<float>(6, 4));

  data.financeReportDate = 20100331;
  data.circulatingShares = 12.5f;
  evaluate(u"K:CAPITAL;");
  EXPECT_TRUE(line(0).values[0] == Value::real(1250));
}

TEST(FormulaDateTest, BarTimesBecomeMarketDates) {
  struct Case {
    std::int32_t time;
    float want;
  };
  const Case cases[] = {
      {-1, 700101},                 // no time: the epoch
      {0, 700101},
      {1274284800, 1100520},        // 2010-05-19 16:00 UTC is 05-20 in the market
      {1274284799, 1100519},
      {951782400, 1000229},         // 2000-02-29 00:00 UTC
      {-86400, 691231},
  };
  for (const auto& c : cases) EXPECT_EQ(formulaDate(c.time), c.want) << c.time;
}

TEST_F(FormulaInstanceTest, AdvanceAndDeclineCountShanghaiStocksOnly) {
  auto row = [](std::uint32_t code, float last, float previous) {
    QuoteTableRow r{};
    r.id = makeStockId(Market::SH, code);
    r.last = last;
    r.previousClose = previous;
    return r;
  };
  const std::vector<QuoteTableRow> table{row(0x600000, 11, 10), row(0x601000, 9, 10), row(0x600001, 12, 10),
                                         row(0x000001, 5, 1)};
  std::int32_t advance = -1, decline = -1;
  countAdvanceDecline(makeStockId(Market::SH, 0x600000), table, advance, decline);
  EXPECT_EQ(advance, 2);
  EXPECT_EQ(decline, 1);
  countAdvanceDecline(makeStockId(Market::SZ, 0x000001), table, advance, decline);
  EXPECT_EQ(advance, 0);
  EXPECT_EQ(decline, 0);
}

TEST_F(FormulaInstanceTest, ParametersCannotShadowDataNames) {
  evaluate(u"X:C+N;", {{u"N", u"1", u"100", u"12"}, {u"C", u"0", u"9", u"5"}});
  EXPECT_EQ(series(0), (std::vector<float>{21, 24, 23, 26, 25, 28}));
  EXPECT_EQ(instance->parameters().count(u"C"), 0u);
}

TEST_F(FormulaInstanceTest, FormulasCannotReachFiles) {
  const auto path = std::filesystem::temp_directory_path() / "ostrel-formula-file-probe";
  std::filesystem::remove(path);
  const std::string p = path.string();
  evaluate(u"X:fopen('" + std::u16string(p.begin(), p.end()) + u"','w');Y:strlen('abc');");
  EXPECT_FALSE(std::filesystem::exists(path));
  // Unknown to the formula runtime, both calls merely collect their arguments (fopen
  // its two, the line's DRAWBASELINE the result).
  EXPECT_EQ(line(0).values.size(), 3u);
  EXPECT_TRUE(line(1).values[0] == Value::string(u"abc"));
}

TEST_F(FormulaInstanceTest, LongSeriesAreNotCutAt16Bits) {
  bars = makeBars(70000);
  evaluate(u"X:C+1;");
  const auto x = series(0);
  ASSERT_EQ(x.size(), 70000u);
  EXPECT_EQ(x[69999], bars[69999].close + 1);
}

TEST_F(FormulaInstanceTest, DirtyFlagsDecideWhatComputeDoes) {
  evaluate(u"X:C;Y:=C*100;");
  EXPECT_FLOAT_EQ(instance->minimum(), 9);
  EXPECT_FLOAT_EQ(instance->maximum(), 16);  // the hidden line does not count

  instance->setData(data, 1, 2);  // a scroll only recomputes the range
  bars[1].close = 99;             // changed in place, not yet announced
  ASSERT_TRUE(instance->compute());
  EXPECT_FLOAT_EQ(instance->minimum(), 11);
  EXPECT_FLOAT_EQ(instance->maximum(), 12);

  instance->invalidate();
  ASSERT_TRUE(instance->compute());
  EXPECT_FLOAT_EQ(instance->maximum(), 99);

  // Rebinding the same id keeps the lines; an empty bar vector computes nothing.
  FormulaDefinition same;
  same.id = nextId;
  same.text = u"Z:O;";
  EXPECT_TRUE(instance->bind(same));
  EXPECT_EQ(instance->lines().size(), 2u);
  std::vector<KBar> none;
  FormulaData empty = data;
  empty.bars = &none;
  instance->setData(empty, 0, -1);
  EXPECT_FALSE(instance->compute());

  FormulaDefinition blank;
  blank.id = nextId + 1;
  EXPECT_FALSE(instance->bind(blank));
  EXPECT_EQ(instance->formulaId(), nextId);
}

TEST_F(FormulaInstanceTest, RangeTakesScalarsAndDrawingValues) {
  evaluate(u"A:DRAWNULL;STICKLINE(C>O,H,L,2,0);DRAWTEXT(C>O,-5,'x');DRAWBAND(O,1,C*0+DRAWNULL,2);");
  EXPECT_FLOAT_EQ(instance->minimum(), -5);  // H, L of the stick line and DRAWTEXT's price
  EXPECT_FLOAT_EQ(instance->maximum(), 17);  // the INVALID scalar counts as 0
}

TEST_F(FormulaInstanceTest, PoolRecyclesBlocksFromLineToLine) {
  std::u16string text;
  for (int i = 1; i <= 50; ++i) {
    const std::string k = std::to_string(i);
    text += u"X:=C*" + std::u16string(k.begin(), k.end()) + u"+1-O;";
  }
  evaluate(text + u"Y:X;");
  // Every line keeps its collected result; its two temporaries go back to the pool,
  // but for those of the latest calls the call cache keeps.
  const std::size_t cached = instance->runtime().calls().size();
  EXPECT_LE(cached, CallCache::kCapacity);
  EXPECT_GE(instance->runtime().pool().blocksInUse(), 50u);
  EXPECT_LE(instance->runtime().pool().blocksInUse(), 50u + cached);
  EXPECT_LE(instance->runtime().pool().blockCount(), 53u + cached);
  EXPECT_EQ(series(50), series(49));
}

TEST_F(FormulaInstanceTest, RepeatedCallsShareOneResult) {
  std::u16string text;
  for (int i = 0; i < 50; ++i) text += u"X:=C*2+1-O;";
  evaluate(text + u"Y:X;A:STD(C,3);B:STD(C,3)+1;");
  // X once for all 50 lines, its operators in one pass; STD(C,3) once for both lines,
  // and STD(C,3)+1.
  const auto& lines = instance->lines();
  EXPECT_EQ(lines[0].values[0].asSeries().data, lines[49].values[0].asSeries().data);
  EXPECT_EQ(instance->runtime().pool().blocksInUse(), 3u);
  EXPECT_EQ(series(50), series(0));
  EXPECT_EQ(series(52)[3], series(51)[3] + 1);
}

TEST_F(FormulaInstanceTest, CallCacheNeverMatchesARecycledBuffer) {
  // TWICE is not kept by the cache, so each line's TWICE(C+k) is freed after its line and
  // its buffer reused by the next line's, where MA of it must be computed again, not
  // taken from the entry of the line before.
  std::u16string text;
  for (int i = 0; i < 40; ++i) {
    const std::string k = std::to_string(i);
    text += u"M" + std::u16string(k.begin(), k.end()) + u":MA(TWICE(C+" + std::u16string(k.begin(), k.end()) + u"),2);";
  }
  evaluate(text);
  const auto first = series(0);
  for (std::size_t line = 1; line < 40; ++line) {
    const auto m = series(line);
    for (std::size_t i = 1; i < m.size(); ++i)
      EXPECT_EQ(m[i], first[i] + 2.0f * static_cast<float>(line)) << "line " << line << " bar " << i;
  }
}

TEST_F(FormulaInstanceTest, PoolKeepsItsBuffersForTheNextComputation) {
  evaluate(u"X:=C*2+1-O;Y:X/2;Z:Y+X;");
  const SeriesPool& pool = instance->runtime().pool();
  const std::size_t created = pool.buffersCreated(), blocks = pool.blockCount();
  instance->invalidate();
  ASSERT_TRUE(instance->compute());
  EXPECT_EQ(pool.buffersCreated(), created);
  EXPECT_EQ(series(2), (std::vector<float>{13.5, 21, 16.5, 24, 19.5, 27}));

  // More bars grow the free blocks in place of adding new ones.
  bars = makeBars(600);
  instance->setData(data, 0, 599);
  ASSERT_TRUE(instance->compute());
  EXPECT_EQ(pool.blockCount(), blocks);
  const float x = bars[599].close * 2 + 1 - bars[599].open;
  EXPECT_EQ(series(2).at(599), x / 2 + x);
}

}  // namespace
}  // namespace ostrel
