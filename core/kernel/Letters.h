#pragma once
// Letters of Portuguese names and texts: accents and capitals.
#include <QString>

// The accented letters of Portuguese (à â ê ô û ã õ á é í ó ú ç ü and their
// capitals) replaced by their plain letters; any other character stays.
QString RemoveAccents(const QString& Text);
// First character upper case, the rest lower case, accented letters included.
QString CapitalizeWord(const QString& Text);
// A person's or company's name with each word capitalised and the particles
// de, da, das, do, dos and e in lower case ("Casa das Pedras e do Mar"). A part
// in double quotes counts as one word and loses its quotes.
QString ProperCaseName(const QString& Text);
