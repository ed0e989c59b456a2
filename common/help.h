#pragma once
// Help topics.  The help is a folder of HTML pages (HelpFolder(), by default
// "help/" in the data folder; the program points it at the pages it ships)
// opened in the desktop's browser.  The page of a topic comes from the
// help-topic INI file "VxWinHlpMM.ini" in the help folder, shipped with the
// pages it maps: section = the topic name (as a rule a window's name) followed by an
// optional suffix ("frmVoucher" + "Find"), key "FileName" = the page's path
// inside the help folder, optionally with a "#anchor".

#include <QString>
#include <cstdint>

namespace qb::common {

inline constexpr char kHelpTopicIniName[] = "VxWinHlpMM.ini";
inline constexpr char kHelpStartPage[] = "index.html";

// The help folder, ending in "/"; the shell may point it elsewhere at start.
QString HelpFolder();
void SetHelpFolder(const QString& folder);
QString HelpTopicIniPath();

// The address of a topic: the help folder + its page when the help-topic INI
// names one for topic + suffix (the topic alone when the suffix is empty),
// else the help's start page.  An empty topic gives the start page.
QString ResolveHelpTopic(const QString& topic, const QString& suffix = QString());

// Opens ResolveHelpTopic(topic, suffix) in the browser.  A missing page or a
// desktop without a browser is reported through ShowInfo; false then.
// commandData is kept for the callers' sake and not used.
bool ShowHelpTopic(std::int32_t commandData, const QString& topic,
                   const QString& suffix = QString());

}  // namespace qb::common
