#pragma once
// Our own PDF output for page documents (PreviewDocument): each page is written as PaintPage
// draws it on a printer of the job's resolution (white paper, the records in drawing order, the
// same boxes, fills, text placement, elision and clipping), without going through a painter.
//
//   - Pictures held packed as JPEGs are written as they are (DCT streams, byte for byte); pixel
//     pictures are encoded as JPEGs (quality 94), the encodes of a page on worker threads.
//   - Texts are shaped once per text and font (plain Latin texts from the font's own advances and
//     pair kerning as Qt's layout gives it, anything else through QTextLayout, fallback fonts
//     included) and written as glyph ids of embedded TrueType subsets, with widths and a
//     ToUnicode map so that the text can be searched and copied.
//   - Every page goes to the file as soon as it is made (pictures included); the fonts, the page
//     tree and the cross-reference table follow at Finish.
//
// Accepts() says whether a document can be written this way: a grey-scale job or a font that has
// no TrueType outlines (a CFF font) asks for Qt's engine instead. Should such a font turn up in a
// later document of a file already begun, its glyphs are written as filled outlines, which is
// how Qt's engine draws a font it cannot embed.

#include <QtGlobal>
#include <memory>

namespace print {

class PreviewDocument;
struct PreviewPageRecord;
struct PrintJobSettings;

class PdfWriter {
 public:
  // Writes to the open descriptor `fd` (not owned), from its current end.
  explicit PdfWriter(int fd);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Whether the document can be written by this writer with these printer values.
  bool Accepts(const PreviewDocument& doc, const PrintJobSettings& settings);
  bool Accepts(const PreviewPageRecord& page, const PrintJobSettings& settings);
  // Appends every page of the document, or one page record. False when the file could not be
  // written (Error()).
  bool AddDocument(const PreviewDocument& doc, const PrintJobSettings& settings);
  bool AddPage(const PreviewPageRecord& page, const PrintJobSettings& settings);
  // Writes the fonts, the page tree, the cross-reference table and the trailer. False when the
  // file could not be written (Error()).
  bool Finish();
  int PagesWritten() const;
  // The errno of the failed write, 0 when none failed.
  int Error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace print
