#pragma once
// A made-up market of 5000 A shares for the list benchmarks: a code list whose names are
// drawn from common name characters (polyphones among them), sector blocks, indicator
// formulas, and a quote-table snapshot, written to a temporary data directory.
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "market/BlockManager.h"
#include "market/DataFile.h"
#include "market/DataTree.h"
#include "market/QuoteTable.h"
#include "platform/LittleEndian.h"
#include "platform/TextCodec.h"

namespace ostrel::bench {

inline constexpr int kMarketStocks = 5000;
inline constexpr int kMarketBlocks = 200;
inline constexpr int kMarketFormulas = 300;

// Characters stock names are made of; 行, 长, 乐, 重 and 银 give several readings.
inline const char* const kNameCharacters[] = {"中", "国", "银", "行", "华", "东", "南", "北", "西", "长", "江",
                                               "电", "力", "科", "技", "股", "份", "乐", "重", "工", "业", "城",
                                               "建", "设", "信", "息", "能", "源", "海", "天", "金", "融", "发"};

struct MarketFixture {
  std::filesystem::path dir;
  std::vector<StockId> ids;

  MarketFixture() {
    dir = std::filesystem::temp_directory_path() / ("ostrel-list-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::mt19937 random(7);
    std::vector<std::uint8_t> codes(8, 0), quotes(8, 0);
    for (int i = 0; i < kMarketStocks; ++i) {
      // Half Shanghai 60xxxx, half Shenzhen 00xxxx, codes as decimal digits.
      const int serial = i / 2;
      const std::string code = (i % 2 ? "00" : "60") + std::to_string(1000 + serial);
      const StockId id = (i % 2 ? 0x1000000u : 0u) | static_cast<StockId>(std::stoul(code, nullptr, 16));
      ids.push_back(id);
      std::string name;
      for (int c = 0; c < 4; ++c) name += kNameCharacters[random() % std::size(kNameCharacters)];
      std::string gbk = utf8ToGbk(name);
      gbk.resize(10, '\0');
      appendLE<std::uint32_t>(codes, id);
      codes.insert(codes.end(), gbk.begin(), gbk.end());

      const float previous = 5.0f + static_cast<float>(random() % 5000) / 100.0f;
      const float change = static_cast<float>(static_cast<int>(random() % 2001) - 1000) / 10000.0f;
      const float last = i % 97 == 0 ? 0.0f : previous * (1 + change);  // a few without a trade
      QuoteTableRow row{0, id, last, 100.0f + random() % 900000, 1000.0f + random() % 9000000, previous,
                        previous, std::max(previous, last), std::min(previous, last > 0 ? last : previous)};
      appendRecord(quotes, row);
    }
    writeWholeFile(tree().codeListPath(), codes.data(), codes.size());
    writeWholeFile(tree().quoteTablePath(), quotes.data(), quotes.size());
  }
  ~MarketFixture() { std::filesystem::remove_all(dir); }

  DataTree tree() const { return DataTree(dir.string()); }

  // Block names of six characters, keyed by their first four.
  BlockData blocks() const {
    BlockData data;
    std::mt19937 random(11);
    for (int b = 1; b <= kMarketBlocks; ++b) {
      std::string name;
      for (int c = 0; c < 6; ++c) name += kNameCharacters[random() % std::size(kNameCharacters)];
      data.blocks.push_back({0x01000000 | b, utf8ToGbk(name)});
      for (int m = 0; m < 25; ++m) data.members.push_back({ids[random() % ids.size()], 0x01000000 | b});
    }
    return data;
  }
};

}  // namespace ostrel::bench
