#pragma once
// GBK byte measures.  The program's texts are held as Unicode; codes, names
// and printed columns are measured in GBK bytes (ASCII 1, Chinese and other
// double-byte characters 2).  Characters GBK cannot encode count as one
// byte and encode as "?".
//
// A cut never splits a character: a double-byte character that straddles the
// cut is left out (LeftBytes("凭证", 3) is "凭").

#include <QByteArray>
#include <QString>

namespace qb {

int ByteLen(const QString& text);
QString LeftBytes(const QString& text, int n);
QString RightBytes(const QString& text, int n);
// start is a 1-based byte position; n < 0 means "to the end".
QString MidBytes(const QString& text, int start, int n = -1);

// GBK bytes of a character: 1 or 2.
int CharByteLen(QChar c);

// Exchange files: Unicode <-> GBK (GB18030 decoding accepts every GBK byte
// sequence).  Invalid input bytes decode as U+FFFD.
QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);

}  // namespace qb
