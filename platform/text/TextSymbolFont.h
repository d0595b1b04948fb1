#pragma once
// The Symbol font of Windows draws its own signs at the codes of ordinary letters: code
// 214 ("Ö") is the radical sign that the documents use as a tick. No font here does
// that, so text inserted in the Symbol font is turned into the Unicode signs the font
// shows there.
#include <QString>

namespace TextSymbolFont {

bool isSymbolFont(const QString& family);
// Each character of the font's code range (32..254) becomes its sign; others stay.
QString toUnicode(const QString& text);
// A font family that draws every character of the text. The name "Symbol" leads here to a
// font of that encoding, which draws none of the signs: the signs need a font that has
// them, or they show as blanks on screen and are missing from a PDF. Common families come
// first, so a document read on another machine finds one of the same name.
QString familyDrawing(const QString& text);

} // namespace TextSymbolFont
