// What a header row says a file holds, and in which units.
#include <gtest/gtest.h>

#include <sstream>

#include "market/import/ImportLayout.h"

namespace ostrel {
namespace {

// Splits a header on commas without trimming, so the spaces in "Code, Date" reach the recognizer
// as they are.
std::vector<std::string> columns(const std::string& header) {
  std::vector<std::string> names;
  std::stringstream in(header);
  for (std::string name; std::getline(in, name, ',');) names.push_back(name);
  return names;
}

TEST(ImportLayout, TheKnownExportsAndTheirUnits) {
  struct Case {
    const char* header;
    ImportKind kind;
    SourceLayout source;
    int volumeScale;
    int amountScale;
  };
  const Case cases[] = {
      {"日期,股票代码,开盘,收盘,最高,最低,成交量,成交额,振幅,涨跌幅,涨跌额,换手率", ImportKind::DailyBars,
       SourceLayout::Akshare, kLotsScale, kYuanScale},
      {"时间,开盘,收盘,最高,最低,成交量,成交额,均价", ImportKind::IntradayBars, SourceLayout::Akshare, kLotsScale,
       kYuanScale},
      {"date,open,high,low,close,volume,amount,outstanding_share,turnover", ImportKind::DailyBars,
       SourceLayout::AkshareSina, kSharesScale, kYuanScale},
      {"date,code,open,high,low,close,preclose,volume,amount,adjustflag,turn,tradestatus,pctChg,isST",
       ImportKind::DailyBars, SourceLayout::Baostock, kSharesScale, kYuanScale},
      {"date,time,code,open,high,low,close,volume,amount,adjustflag", ImportKind::IntradayBars, SourceLayout::Baostock,
       kSharesScale, kYuanScale},
      {"ts_code,trade_date,open,high,low,close,pre_close,change,pct_chg,vol,amount", ImportKind::DailyBars,
       SourceLayout::Tushare, kLotsScale, kThousandScale},
      {"ts_code,trade_time,open,close,high,low,vol,amount", ImportKind::IntradayBars, SourceLayout::Tushare,
       kSharesScale, kYuanScale},
      {"Code, Date, Open, High, Low, Close, Volume, Amount", ImportKind::DailyBars, SourceLayout::Plain, kLotsScale,
       kYuanScale},
      // A unit in the column's name wins over the layout's.
      {"日期,开盘,收盘,最高,最低,成交量(股),成交额（千元）", ImportKind::DailyBars, SourceLayout::Akshare, kSharesScale,
       kThousandScale},
      {"date,open,high,low,close,volume_shares,amount_thousand", ImportKind::DailyBars, SourceLayout::Plain,
       kSharesScale, kThousandScale},
  };
  // Each header must be recognized and mapped to its kind and source layout, along with the scales
  // that say whether volume is in shares or lots and amount in yuan or thousands.
  for (const Case& c : cases) {
    const LayoutOutcome outcome = recognizeHeader(columns(c.header));
    ASSERT_TRUE(outcome.recognized) << c.header << ": " << outcome.error;
    EXPECT_EQ(outcome.layout.kind, c.kind) << c.header;
    EXPECT_EQ(outcome.layout.source, c.source) << c.header;
    EXPECT_EQ(outcome.layout.volumeScale, c.volumeScale) << c.header;
    EXPECT_EQ(outcome.layout.amountScale, c.amountScale) << c.header;
  }
  const ImportLayout akshare = recognizeHeader(columns(cases[0].header)).layout;
  // Column indexes are 0-based positions in the header. columnsNeeded is here 8, one past amount
  // at 7, so a shorter row cannot be read.
  EXPECT_EQ(akshare.date, 0);
  EXPECT_EQ(akshare.code, 1);
  EXPECT_EQ(akshare.close, 3);
  EXPECT_EQ(akshare.amount, 7);
  EXPECT_EQ(akshare.columnsNeeded, 8u);
  EXPECT_EQ(describeLayout(akshare), "daily bars, akshare layout (volume in lots, amount in yuan)");
}

TEST(ImportLayout, EventsNamesAndBlocks) {
  const ImportLayout perShare = recognizeHeader(columns("code,date,bonus,rights,rights_price,cash")).layout;
  EXPECT_EQ(perShare.kind, ImportKind::ExRights);
  // Without per-10 wording in the names the amounts are read per share; each (每10股) heading sets
  // the flag for its own column.
  EXPECT_FALSE(perShare.bonusPer10 || perShare.rightsPer10 || perShare.cashPer10);
  const ImportLayout per10 =
      recognizeHeader(columns("代码,除权除息日,送股(每10股),转增(每10股),配股(每10股),配股价,派息(每10股)(元)")).layout;
  EXPECT_EQ(per10.kind, ImportKind::ExRights);
  EXPECT_TRUE(per10.bonusPer10 && per10.conversionPer10 && per10.rightsPer10 && per10.cashPer10);
  EXPECT_EQ(per10.rightsPrice, 5);
  // With both cash_div_tax and cash_div present, the cash column is cash_div_tax at index 3.
  EXPECT_TRUE(recognizeHeader(columns("ts_code,ex_date,stk_div,cash_div_tax,cash_div")).layout.cash == 3);
  EXPECT_TRUE(recognizeHeader(columns("date,bonus_per10,cash_per10")).layout.bonusPer10);

  // A code column and a name column alone make a names file; a block name, a code and a category
  // make a blocks file, with the category index held in group.
  EXPECT_EQ(recognizeHeader(columns("代码,名称")).layout.kind, ImportKind::Names);
  const ImportLayout blocks = recognizeHeader(columns("板块名称,代码,类别")).layout;
  EXPECT_EQ(blocks.kind, ImportKind::Blocks);
  EXPECT_EQ(blocks.group, 2);
}

TEST(ImportLayout, WhatIsMissingOrUnknownIsNamed) {
  const LayoutOutcome noAmount = recognizeHeader(columns("date,open,high,low,close,volume"));
  EXPECT_FALSE(noAmount.recognized);
  // The error names the kind guessed from the columns that are present and lists each missing
  // column, in the order volume, amount, date.
  EXPECT_EQ(noAmount.error, "daily bars without the column amount");
  EXPECT_EQ(recognizeHeader(columns("开盘,最高,最低,收盘")).error,
            "daily bars without the columns volume, amount, date");
  const LayoutOutcome unknown = recognizeHeader(columns("when,price,qty"));
  EXPECT_FALSE(unknown.recognized);
  // For an unknown header the error lists the expected column sets of every kind, in English and
  // in Chinese.
  for (const char* expected :
       {"date, open, high, low, close, volume, amount", "datetime", "code, name", "block", "bonus", "开盘"})
    EXPECT_NE(unknown.error.find(expected), std::string::npos) << expected << " in " << unknown.error;
}

}  // namespace
}  // namespace ostrel
