#pragma once
// The analysis windows the main frame opens from its commands: the ranking list window,
// the trend diagnosis dialog, the technical stock-pool window and the long / short pool
// windows. Each fetches its list or text from the web service on a worker thread and fills
// itself on the UI thread when the reply arrives; they tell the frame what the user picked
// through its FrameSink (kSelectFormula a formula onto the main chart, kShowStock a stock
// to show).
#include <QRect>
#include <cstdint>
#include <string>

#include "market/StockId.h"
#include "views/common/FrameNotifications.h"

class QDialog;
class QWidget;

namespace ostrel {

class FormulaLibrary;
class HttpClient;

struct AnalysisContext {
  std::string webBase;   // base address of the web service, ending with "/"
  std::string userName;  // the session's user ("u" of the pool addresses)
  // Its proxy settings are copied into the short-lived client each fetch runs on, so a
  // fetch still running when the window closes never outlives the client it read. Null:
  // direct access.
  HttpClient* http = nullptr;
  StockId currentStock = 0;  // the stock current when the window opened; 0 none
  std::string currentCode;   // its code text
  std::string currentName;   // its name, UTF-8
  FrameSink* sink = nullptr;  // the frame; must outlive the windows (they are its children)
  FormulaLibrary* formulas = nullptr;  // null: the process-wide library
};

// Ranking lists: the ranking commands. Hides the long / short pool windows, closes a
// ranking window that is already open and opens a new, non-modal one for the command;
// nullptr for another command.
bool isRankingCommand(int command);
QDialog* openRankingWindow(QWidget* frame, int command, const AnalysisContext& context);

// Trend diagnosis: "形态诊断", "短线诊断" and "技术诊断"; runs the dialog modally over the
// frame for the context's current stock.
bool isDiagnosisCommand(int command);
void runDiagnosis(QWidget* frame, int command, const AnalysisContext& context);

// The technical stock-pool window "技术股票池", one per frame. Created hidden (the frame
// creates it with its other child windows); it selects its first tab at once, which loads
// that pool and puts ZJMM on the main chart.
QWidget* createTechnicalPoolWindow(QWidget* frame, const AnalysisContext& context);
// Command kTechnicalPool: 560 x 420 centred in the content panel (frame coordinates),
// unless it is already visible. Creates the window when the frame has none yet.
QWidget* showTechnicalPoolWindow(QWidget* frame, QRect contentPanel, const AnalysisContext& context);
// The pool-tab commands select a tab of the window (only the pools have pages); shows the
// window as kTechnicalPool does. False for other commands.
bool selectTechnicalPoolTab(QWidget* frame, int command, QRect contentPanel, const AnalysisContext& context);

// The long (ZJMM buy) and short (ZJMM sell) pool windows, "最新做多股票池" and
// "最新做空股票池": one of each per frame, refetched each time it is opened.
enum class LongShortPool { Long, Short };
QWidget* openLongShortPoolWindow(QWidget* frame, LongShortPool pool, const AnalysisContext& context);

}  // namespace ostrel
