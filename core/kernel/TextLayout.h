#pragma once
// Fixed-column records and the layout of text for matrix-printer stamps and
// button captions. Positions are counted in characters from 1.
#include <QString>
#include <QStringList>

// The ASCII digits of the text, in order.
QString DigitsOnly(const QString& Text);
// Piece repeated Count times; empty when Count is 0 or less.
QString RepeatText(const QString& Piece, int Count);

// Line with columns First..Last replaced by Value fitted to that width: numeric
// values as their digits zero-filled on the left, text blank-filled on the
// right, both cut to the width. A line shorter than First - 1 is not padded, so
// fields must be filled in column order.
QString SetColumnValue(const QString& Line, int First, int Last, const QString& Value,
                       bool Numeric);

// Blanks turned into carriage returns so that lines hold about Width
// characters; a word longer than Width stays whole. Width below 1 changes nothing.
QString WrapAtBlanks(const QString& Text, int Width);
// Text centred in Width characters of Fill (an odd rest goes to the right), cut
// to Width. An empty Fill leaves the text as it is, only cut.
QString CenterText(const QString& Text, const QString& Fill, int Width);
// Line widened to Width by blanks added gap by gap from the left; a line of
// Width or more is cut. A line without any blank is filled on the right.
QString JustifyLine(const QString& Line, int Width);
// Text broken into lines of Width characters, each but the last justified; the
// last is filled on the right with at most 42 blanks. Empty for Width below 1.
QStringList JustifyText(const QString& Text, int Width);
