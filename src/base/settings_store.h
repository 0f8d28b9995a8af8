#pragma once

#include <QString>

// The per-user settings store addressed by application, section and key. Each
// application is one file, $XDG_CONFIG_HOME/zpx/<app>.ini (default ~/.config),
// with [section] blocks of key=value lines. Section and key names compare without
// regard to case. Values may hold any character: control characters and "\" are
// escaped. Every write replaces the file atomically.
namespace zpx {

QString settingsFolder();
QString settingsFile(const QString& app);

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue = QString());
// false when the file could not be written (the store keeps its old content). The
// files are the user's alone (mode 0600): the hand-over keeps scrambled passwords.
bool SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
// Removes one entry; false when the file could not be written. A missing entry is
// no failure.
bool DeleteSetting(const QString& app, const QString& section, const QString& key);

} // namespace zpx
