#pragma once
// Qt's own texts (standard buttons, file and colour dialogs, context menus of line edits) in
// Chinese, from the translations Qt installs, so that a dialog says 确定 and 取消 beside our
// own Chinese texts.
class QCoreApplication;

namespace ostrel {

// Installs Qt's Chinese translations into the application. False when they are not
// installed; Qt's English texts stay then.
bool installQtChineseTexts(QCoreApplication& app);

}  // namespace ostrel
