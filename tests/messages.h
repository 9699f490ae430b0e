/*
 * Holds the six rating messages as Qt strings, so that tests can compare what the window shows
 * with the exact text a user reads.
 */
#pragma once

#include <QString>

// The six rating messages, as a user reads them.
namespace Messages {

inline const QString kGraduation = QStringLiteral("おめでとう！卒業です。あなたはもう練習の必要はないようです。");
// Differs from kRankA only by its leading ○, so a test can tell these two ranks apart only by
// comparing whole strings.
inline const QString kRankCircleA = QStringLiteral("○Ａランクです。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！");
inline const QString kRankA = QStringLiteral("Ａランクです。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！");
inline const QString kRankB = QStringLiteral("Ｂランクです。だんだん鉄道が近づいてきました。紙の上では1.3～1.5倍は出来るでしょう。紙と鉛筆での練習も忘れずに！紙で６０回くらいなら何とかなるかも？");
inline const QString kRankC = QStringLiteral("Ｃランクです。まだまだ練習が必要なようです。目標に向かって頑張ってください。");
inline const QString kWarning = QStringLiteral("間違いが多すぎます。スピードも大切ですがもう少し慎重に計算しましょう。");

} // namespace Messages
