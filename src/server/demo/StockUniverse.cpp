/*
 * Builds the demo market's listing from a stock count and a seed. makeUniverse splits the count
 * over the board code ranges, samples codes in each range, draws each stock's profile and name,
 * sorts the stocks by id and then builds the indices from positions in that sorted list, so
 * makeIndices must run after the sort. All draws come from one DemoRandom stream in a fixed order.
 * Adding, removing or reordering any draw changes every stock generated after it.
 */
#include "server/demo/StockUniverse.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "platform/TextCodec.h"
#include "server/demo/DemoRandom.h"

namespace ostrel::demo {
namespace {

constexpr std::size_t kNameBytes = 10;  // GBK bytes of a code-list name

// Parameters of one industry, which describeStock multiplies by random factors. A row's position
// in the table is the id stored in StockProfile.industry and the position in industryNames(), so
// reordering rows changes ids and the growth list in describeStock.
struct Industry {
  const char* name;
  std::vector<const char*> suffixes;  // two-character endings of company names
  double beta;
  double volatility;
  double earningsYield;
  double shareScale;  // banks and oil majors are huge
};

// Built once on first call and shared by every later caller.
const std::vector<Industry>& industries() {
  static const std::vector<Industry> table = {
      {"银行", {"银行"}, 0.7, 0.011, 0.14, 40},
      {"证券", {"证券", "投资"}, 1.4, 0.020, 0.05, 8},
      {"保险", {"保险", "人寿"}, 1.0, 0.016, 0.07, 20},
      {"房地产", {"地产", "置业", "发展"}, 1.1, 0.020, 0.08, 4},
      {"医药生物", {"医药", "药业", "生物", "制药"}, 0.9, 0.021, 0.035, 1},
      {"食品饮料", {"食品", "酒业", "乳业", "啤酒"}, 0.8, 0.017, 0.04, 1.5},
      {"电子", {"电子", "光电", "微电"}, 1.3, 0.026, 0.03, 1},
      {"计算机", {"软件", "信息", "科技", "数码"}, 1.3, 0.028, 0.02, 0.8},
      {"通信", {"通信", "通讯", "网络"}, 1.2, 0.024, 0.03, 1.2},
      {"传媒", {"传媒", "文化", "影视"}, 1.2, 0.025, 0.035, 0.8},
      {"汽车", {"汽车", "汽配", "客车"}, 1.0, 0.019, 0.07, 2},
      {"机械设备", {"机械", "重工", "装备", "机电"}, 1.1, 0.021, 0.05, 1.2},
      {"电气设备", {"电气", "电缆", "新能"}, 1.2, 0.023, 0.04, 1.2},
      {"化工", {"化工", "化学", "塑胶"}, 1.0, 0.021, 0.06, 1.2},
      {"钢铁", {"钢铁", "特钢"}, 0.9, 0.018, 0.08, 5},
      {"有色金属", {"有色", "矿业", "铜业", "稀土"}, 1.3, 0.025, 0.05, 2},
      {"采掘", {"煤业", "能源", "石油"}, 0.9, 0.019, 0.09, 10},
      {"公用事业", {"电力", "水务", "燃气", "环保"}, 0.7, 0.014, 0.07, 3},
      {"交通运输", {"物流", "航空", "港口", "高速"}, 0.8, 0.015, 0.07, 4},
      {"建筑材料", {"水泥", "建材", "玻璃"}, 1.0, 0.020, 0.07, 2},
      {"建筑装饰", {"建设", "建工", "路桥"}, 0.9, 0.018, 0.08, 4},
      {"商业贸易", {"商业", "百货", "商贸"}, 0.9, 0.019, 0.06, 1},
      {"纺织服装", {"纺织", "服饰", "服装"}, 0.9, 0.020, 0.05, 0.8},
      {"农林牧渔", {"农业", "种业", "牧业", "渔业"}, 1.0, 0.022, 0.03, 1},
      {"家用电器", {"电器", "家电"}, 0.9, 0.018, 0.07, 2},
      {"国防军工", {"航天", "船舶", "军工"}, 1.3, 0.026, 0.015, 2},
      {"综合", {"股份", "实业", "控股", "集团"}, 1.0, 0.022, 0.03, 1},
  };
  return table;
}

// A row's position is the id stored in StockProfile.region; companyName uses the prefix for names
// of the region-plus-ending form.
struct Region {
  const char* name;
  const char* prefix;  // two characters a company name may begin with
};

const std::vector<Region>& regions() {
  static const std::vector<Region> table = {
      {"北京", "北京"}, {"上海", "上海"}, {"广东", "广州"}, {"深圳", "深圳"}, {"浙江", "浙江"}, {"江苏", "江苏"},
      {"山东", "山东"}, {"福建", "福建"}, {"四川", "四川"}, {"湖北", "湖北"}, {"湖南", "湖南"}, {"安徽", "安徽"},
      {"河南", "河南"}, {"河北", "河北"}, {"辽宁", "辽宁"}, {"吉林", "吉林"}, {"黑龙江", "黑龙"}, {"天津", "天津"},
      {"重庆", "重庆"}, {"陕西", "陕西"}, {"山西", "山西"}, {"江西", "江西"}, {"广西", "广西"}, {"云南", "云南"},
      {"贵州", "贵州"}, {"海南", "海南"}, {"甘肃", "甘肃"}, {"新疆", "新疆"}, {"内蒙古", "内蒙"}, {"宁夏", "宁夏"},
  };
  return table;
}

// Positions in this list are the concept ids kept in StockProfile.concepts.
const std::vector<std::string> kConcepts = {"新能源汽车", "人工智能", "芯片概念", "锂电池", "光伏概念", "5G概念",
                                            "大数据",     "云计算",   "国企改革", "一带一路", "军民融合", "创新药",
                                            "区块链",     "物联网",   "节能环保", "高送转",   "融资融券", "沪港通"};

// Brand syllables of company names.
const char* const kBrands[] = {
    "华", "中", "东", "海", "天", "金", "长", "新", "国", "恒", "宝", "光", "明", "兴", "盛", "达", "宏", "信", "安",
    "通", "泰", "鑫", "远", "富", "嘉", "康", "瑞", "鼎", "丰", "润", "德", "聚", "荣", "万", "永", "正", "凯", "亚",
    "联", "益", "汇", "升", "创", "佳", "祥", "和", "昌", "隆", "晨", "科", "立", "顺", "悦", "源", "辰", "博", "航",
    "力", "诚", "智", "云", "星", "峰", "宇", "欣", "银", "益", "雅", "美", "龙", "方", "江", "山", "平", "阳"};

// Endings for the brand-plus-one-character form of a name, which gives three characters.
const char* const kSingleEndings[] = {"电", "药", "钢", "能", "化", "科", "信", "通", "股", "机", "材", "光"};

// Draws an index with rng.between over 0..count-1; count must be at least one.
const char* pick(DemoRandom& rng, const char* const* items, std::size_t count) {
  return items[static_cast<std::size_t>(rng.between(0, static_cast<int>(count) - 1))];
}

// Two syllables from kBrands; the second is redrawn until its text differs from the first.
std::string brand(DemoRandom& rng) {
  std::string first = pick(rng, kBrands, std::size(kBrands));
  std::string second = pick(rng, kBrands, std::size(kBrands));
  while (second == first) second = pick(rng, kBrands, std::size(kBrands));
  return first + second;
}

std::size_t gbkLength(const std::string& utf8) { return utf8ToGbk(utf8).size(); }

// The name form follows one uniform draw. B shares are always brand plus the B-share ending.
// Otherwise a draw below 0.2 gives region prefix plus industry ending, below 0.55 brand plus
// ending, below 0.85 brand plus one character, and anything else the brand alone. For *ST the
// first two forms are skipped, so a draw of 0.3 gives brand plus one character.
std::string companyName(DemoRandom& rng, const StockProfile& stock) {
  const Industry& industry = industries()[static_cast<std::size_t>(stock.industry)];
  // Drawn before the board check, so every call uses this draw even when the ending is not used.
  const std::string ending = industry.suffixes[static_cast<std::size_t>(rng.between(0, static_cast<int>(industry.suffixes.size()) - 1))];
  if (stock.board == Board::ShanghaiB || stock.board == Board::ShenzhenB) return brand(rng) + "B股";
  const double form = rng.uniform();
  // *ST leaves room for three characters only.
  const bool short3 = stock.treatment == Treatment::StarST;
  if (form < 0.2 && !short3) return std::string(regions()[static_cast<std::size_t>(stock.region)].prefix) + ending;
  if (form < 0.55 && !short3) return brand(rng) + ending;
  if (form < 0.85) return brand(rng) + pick(rng, kSingleEndings, std::size(kSingleEndings));
  return brand(rng);
}

// One board: the inclusive decimal range its codes come from, the market its ids carry, and its
// share of the requested count.
struct BoardRange {
  Board board;
  Market market;
  std::uint32_t first;  // decimal code range
  std::uint32_t last;
  double share;      // share of the listed stocks
  std::uint32_t forced;  // a code that is always listed (0: none)
};

// The order matters. Index 0 absorbs the remainder in boardCounts, and makeUniverse walks the
// boards in this order. The shares sum to 1.0.
const BoardRange kBoards[] = {
    {Board::ShanghaiMain, Market::SH, 600000, 605999, 0.42, 600000},
    {Board::ShenzhenMain, Market::SZ, 1, 2000, 0.18, 1},
    {Board::SmallMedium, Market::SZ, 2001, 2999, 0.20, 0},
    {Board::ChiNext, Market::SZ, 300001, 301999, 0.16, 0},
    {Board::ShanghaiB, Market::SH, 900901, 900999, 0.015, 0},
    {Board::ShenzhenB, Market::SZ, 200011, 200999, 0.015, 0},
    {Board::ThirdMarket, Market::SB, 400001, 400099, 0.01, 0},
};

// Six decimal digits as the nibbles of a code.
std::uint32_t codeNibbles(std::uint32_t decimal) {
  // Each decimal digit goes into one nibble, lowest first, e.g. 600519 becomes 0x600519. Only the
  // lowest six digits are kept.
  std::uint32_t nibbles = 0;
  for (int shift = 0; shift < 24; shift += 4) {
    nibbles |= (decimal % 10) << shift;
    decimal /= 10;
  }
  return nibbles;
}

// Picks count distinct codes of a range in ascending order (selection sampling).
std::vector<std::uint32_t> pickCodes(DemoRandom& rng, const BoardRange& range, std::size_t count) {
  // Selection sampling: each code is taken with probability needed/remaining. Once needed catches
  // up with remaining, every later code is taken. The forced code is put first and skipped in the
  // walk, and the final sort puts it back in order.
  std::vector<std::uint32_t> codes;
  std::size_t needed = count;
  if (range.forced != 0 && needed > 0) {
    codes.push_back(range.forced);
    --needed;
  }
  std::size_t remaining = range.last - range.first + 1;
  for (std::uint32_t code = range.first; code <= range.last && needed > 0; ++code, --remaining) {
    if (code == range.forced) continue;
    if (rng.uniform() * static_cast<double>(remaining) < static_cast<double>(needed)) {
      codes.push_back(code);
      --needed;
    }
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

// Each board gets round(share * stockCount). B-share and third-market boards get at least 3, and
// every board is capped at its capacity. The Shanghai main board then takes up the difference, so
// the total is max(stockCount, 10). Example for 100: 42, 18, 20, 16, 2→3, 2→3, 1→3 make 105, so
// the main board drops to 37.
std::vector<std::size_t> boardCounts(int stockCount) {
  std::vector<std::size_t> counts;
  std::size_t assigned = 0;
  for (const auto& range : kBoards) {
    // Only 80% of a range may be listed, so the sampled codes leave gaps.
    const std::size_t capacity = (range.last - range.first + 1) * 8 / 10;
    std::size_t count = static_cast<std::size_t>(std::lround(range.share * stockCount));
    if (range.board == Board::ShanghaiB || range.board == Board::ShenzhenB || range.board == Board::ThirdMarket)
      count = std::max<std::size_t>(count, 3);
    count = std::min(count, capacity);
    counts.push_back(count);
    assigned += count;
  }
  // What is left over or too much goes to the Shanghai main board.
  const auto total = static_cast<std::size_t>(std::max(stockCount, 10));
  if (assigned < total) counts[0] += total - assigned;
  // The reduction stops at one stock, so the main board keeps at least one listing and the total
  // can then stay above the target.
  if (assigned > total) counts[0] -= std::min(counts[0] - 1, assigned - total);
  return counts;
}

// Fills every field of a profile except id, board and name. The order of draws here is part of the
// seed's result.
void describeStock(DemoRandom& rng, StockProfile& stock) {
  const auto& industryTable = industries();
  stock.industry = rng.between(0, static_cast<int>(industryTable.size()) - 1);
  if (stock.board == Board::ChiNext) {
    // Growth boards lean towards technology.
    static const int growth[] = {4, 6, 7, 8, 9, 11, 12};
    // The numbers are positions in the industries() table. 70% of ChiNext stocks are moved to one
    // of them.
    if (rng.chance(0.7)) stock.industry = growth[rng.between(0, 6)];
  }
  const Industry& industry = industryTable[static_cast<std::size_t>(stock.industry)];
  stock.region = rng.between(0, static_cast<int>(regions().size()) - 1);
  const bool bShare = stock.board == Board::ShanghaiB || stock.board == Board::ShenzhenB;
  // Only A shares outside the third market can be ST (3%) or *ST (2%).
  if (!bShare && stock.board != Board::ThirdMarket) {
    const double draw = rng.uniform();
    if (draw < 0.02) stock.treatment = Treatment::StarST;
    else if (draw < 0.05) stock.treatment = Treatment::ST;
  }
  // Up to three draws. A repeated concept is dropped, so a stock can end with fewer concepts than
  // draws.
  const int conceptCount = rng.between(0, 3);
  for (int i = 0; i < conceptCount; ++i) {
    const int conceptId = rng.between(0, static_cast<int>(kConcepts.size()) - 1);
    if (std::find(stock.concepts.begin(), stock.concepts.end(), conceptId) == stock.concepts.end())
      stock.concepts.push_back(conceptId);
  }
  std::sort(stock.concepts.begin(), stock.concepts.end());

  double boardScale = 1.0;
  if (stock.board == Board::ChiNext) boardScale = 0.25;
  if (stock.board == Board::SmallMedium) boardScale = 0.4;
  if (stock.board == Board::ThirdMarket) boardScale = 0.2;
  // Share capital scales with the industry and board, then is clamped to 3,000–3,000,000 (units of
  // 10,000 shares).
  stock.totalShares = std::clamp(rng.logNormal(60000.0 * industry.shareScale * boardScale, 0.8), 3000.0, 3000000.0);
  stock.floatShares = stock.totalShares * rng.uniform(0.35, 1.0);
  stock.startPrice = std::clamp(rng.logNormal(bShare ? 1.5 : 11.0, 0.6), bShare ? 0.3 : 2.0, bShare ? 8.0 : 260.0);
  // Applied after the clamp, so a ChiNext start price can exceed 260.
  if (stock.board == Board::ChiNext) stock.startPrice *= 1.6;
  stock.beta = std::clamp(industry.beta * rng.logNormal(1.0, 0.2), 0.3, 2.0);
  stock.volatility = industry.volatility * rng.logNormal(1.0, 0.25) * (stock.board == Board::ChiNext ? 1.25 : 1.0);
  // Dividing by the square root of shareScale lowers turnover for large-cap industries. For banks
  // (scale 40) the divisor is about 6.3, before the 0.001–0.08 clamp.
  stock.turnover = std::clamp(rng.logNormal(0.012, 0.6) / std::sqrt(industry.shareScale), 0.001, 0.08);
  stock.earningsYield = industry.earningsYield * rng.logNormal(1.0, 0.5);
  // Treated stocks always get a negative earnings yield between 0.01 and 0.15.
  if (stock.treatment != Treatment::None) stock.earningsYield = -rng.uniform(0.01, 0.15);
  stock.payoutRatio = rng.uniform(0.1, 0.5);
}

IndexProfile indexOf(Market market, const char* code, const char* name, double base) {
  IndexProfile index;
  // The optional returned by makeStockId is dereferenced directly.
  index.id = *makeStockId(market, code);
  index.name = name;
  index.baseLevel = base;
  return index;
}

// The largest members of a pool by starting market value, at most count of them.
std::vector<std::size_t> largest(const std::vector<StockProfile>& stocks, std::vector<std::size_t> pool,
                                 std::size_t count) {
  // Sorted by starting market value (shares times price), largest first. stable_sort keeps
  // position order among equal values. After truncation the members go back into position order.
  std::stable_sort(pool.begin(), pool.end(), [&](std::size_t a, std::size_t b) {
    return stocks[a].totalShares * stocks[a].startPrice > stocks[b].totalShares * stocks[b].startPrice;
  });
  if (pool.size() > count) pool.resize(count);
  std::sort(pool.begin(), pool.end());
  return pool;
}

// Members are positions in stocks, so stocks must already be in their final order. Third-market
// stocks belong to no index.
std::vector<IndexProfile> makeIndices(const std::vector<StockProfile>& stocks) {
  std::vector<std::size_t> shA, shB, szA, szB, sme, chiNext, aShares;
  for (std::size_t i = 0; i < stocks.size(); ++i) {
    switch (stocks[i].board) {
      case Board::ShanghaiMain: shA.push_back(i); aShares.push_back(i); break;
      case Board::ShanghaiB: shB.push_back(i); break;
      case Board::ShenzhenMain:
      case Board::SmallMedium:
      case Board::ChiNext:
        szA.push_back(i);
        aShares.push_back(i);
        if (stocks[i].board == Board::SmallMedium) sme.push_back(i);
        if (stocks[i].board == Board::ChiNext) chiNext.push_back(i);
        break;
      case Board::ShenzhenB: szB.push_back(i); break;
      case Board::ThirdMarket: break;
    }
  }
  // Constituent counts shrink with a small market so that every index stays a selection.
  auto scaled = [&](std::size_t real, std::size_t poolSize) {
    // For a pool of 100 and a real count of 300: min(300, 51) = 51, then max(51, min(100, 5)) =
    // 51. For a pool of 4: max(min(300, 3), 4) = 4, the whole pool. An empty pool gives no
    // members.
    return std::max<std::size_t>(std::min(real, poolSize / 2 + 1), std::min<std::size_t>(poolSize, 5));
  };
  std::vector<std::size_t> shAll = shA;
  shAll.insert(shAll.end(), shB.begin(), shB.end());
  std::sort(shAll.begin(), shAll.end());
  std::vector<std::size_t> szAll = szA;
  szAll.insert(szAll.end(), szB.begin(), szB.end());
  std::sort(szAll.begin(), szAll.end());
  // Computed once and used by both 000300 and 399300, so the two have the same members.
  const auto top300 = largest(stocks, aShares, scaled(300, aShares.size()));

  std::vector<IndexProfile> indices;
  auto add = [&](IndexProfile index, std::vector<std::size_t> members) {
    index.members = std::move(members);
    indices.push_back(std::move(index));
  };
  add(indexOf(Market::SH, "000016", "上证50", 2600), largest(stocks, shA, scaled(50, shA.size())));
  add(indexOf(Market::SH, "000300", "沪深300", 3800), top300);
  add(indexOf(Market::SH, "1A0001", "上证指数", 3100), shAll);
  add(indexOf(Market::SH, "1A0002", "A股指数", 3250), shA);
  add(indexOf(Market::SH, "1A0003", "B股指数", 260), shB);
  add(indexOf(Market::SH, "1B0007", "上证180", 8300), largest(stocks, shA, scaled(180, shA.size())));
  add(indexOf(Market::SZ, "399001", "深证成指", 10500), largest(stocks, szA, scaled(500, szA.size())));
  add(indexOf(Market::SZ, "399004", "深证100R", 6200), largest(stocks, szA, scaled(100, szA.size())));
  add(indexOf(Market::SZ, "399005", "中小板指", 6800), largest(stocks, sme, scaled(100, sme.size())));
  add(indexOf(Market::SZ, "399006", "创业板指", 2100), largest(stocks, chiNext, scaled(100, chiNext.size())));
  add(indexOf(Market::SZ, "399106", "深证综指", 1900), szAll);
  add(indexOf(Market::SZ, "399107", "深证A指", 2000), szA);
  add(indexOf(Market::SZ, "399108", "深证B指", 1150), szB);
  add(indexOf(Market::SZ, "399300", "沪深300", 3800), top300);
  // Indices end up ascending by id, like the stocks.
  std::sort(indices.begin(), indices.end(), [](const IndexProfile& a, const IndexProfile& b) { return a.id < b.id; });
  return indices;
}

}  // namespace

// Same order as the industries() table, so StockProfile.industry indexes it directly.
const std::vector<std::string>& industryNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& industry : industries()) list.emplace_back(industry.name);
    return list;
  }();
  return names;
}

const std::vector<std::string>& regionNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& region : regions()) list.emplace_back(region.name);
    return list;
  }();
  return names;
}

const std::vector<std::string>& conceptNames() { return kConcepts; }

// 10% of the reference price, or 5% for ST and *ST stocks.
double priceLimit(const StockProfile& stock) { return stock.treatment == Treatment::None ? 0.10 : 0.05; }

double priceTick(const StockProfile& stock) {
  return stock.board == Board::ShanghaiB || stock.board == Board::ShenzhenB ? 0.001 : 0.01;
}

Universe makeUniverse(int stockCount, std::uint64_t seed) {
  DemoRandom rng(seed, 1);
  Universe universe;
  const auto counts = boardCounts(stockCount);
  std::set<std::string> usedNames;
  for (std::size_t b = 0; b < std::size(kBoards); ++b) {
    for (std::uint32_t code : pickCodes(rng, kBoards[b], counts[b])) {
      StockProfile stock;
      stock.id = makeStockId(kBoards[b].market, codeNibbles(code));
      stock.board = kBoards[b].board;
      describeStock(rng, stock);
      std::string name = companyName(rng, stock);
      // Up to 20 redraws against names already used. After that a duplicate is accepted. Names are
      // checked before the ST prefix and before trimming, so trimmed names can still repeat.
      for (int attempt = 0; usedNames.count(name) != 0 && attempt < 20; ++attempt) name = companyName(rng, stock);
      usedNames.insert(name);
      if (stock.treatment == Treatment::ST) name = "ST" + name;
      if (stock.treatment == Treatment::StarST) name = "*ST" + name;
      while (gbkLength(name) > kNameBytes) name.resize(name.size() - 3);  // drop a trailing character
      stock.name = std::move(name);
      universe.stocks.push_back(std::move(stock));
    }
  }
  // Sorts across boards by id. makeIndices relies on this order for member positions.
  std::sort(universe.stocks.begin(), universe.stocks.end(),
            [](const StockProfile& a, const StockProfile& b) { return a.id < b.id; });
  universe.indices = makeIndices(universe.stocks);
  return universe;
}

}  // namespace ostrel::demo
