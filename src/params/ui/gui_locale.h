#pragma once

class QCoreApplication;

namespace zpx {

// Makes Qt's own dialogs (message-box buttons, the file and print dialogs) speak
// Traditional Chinese and sets the Taiwan locale as every widget's default.
// Installed before the first window; a missing translation leaves Qt's English.
void installTaiwanLocale(QCoreApplication& app);

} // namespace zpx
