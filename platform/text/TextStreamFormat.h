#pragma once

// The file formats the text control reads and writes, by their numbers.
enum TextStreamFormat {
    PlainTextFormat = 1,      // read only
    WordDocumentFormat = 9,   // ".doc": HTML as QTextDocument writes it
    PdfFormat = 12            // write only
};
