// Makes a help manual: reads its text source (Markdown: headings, paragraphs,
// lists, tables, code spans, pictures) and writes the PDF beside the plug-in
// bundle, run at build time.
//
//   zv_manual_gen SOURCE.md OUTPUT.pdf
//
// The text is laid out on A4 pages with the machine's DejaVu Sans (the fonts
// are embedded, with their Unicode maps, so the text can be searched and
// copied); every page carries the manual's title and its page number. A
// contents list with page numbers follows the introduction, and the sections
// start on the next page. A heading never ends a page: it moves to the next
// page with the text it introduces, and a picture stays with its caption.
// Pictures (`![caption](file.png)`, the file named from the source's folder)
// are drawn centred, at most the text's width. The headings of the first
// three levels become the outline (bookmarks). The file is written under a
// temporary name and renamed when complete, so a failed run leaves no
// half-written manual.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QTextTable>
#include <QUrl>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A heading of the outline: its level (1 to 3), text, page (0-based) and its
// top on that page in points from the page's bottom edge.
struct Heading {
  int level = 1;
  std::string title;
  int page = 0;
  double top = 0;
};

constexpr int kResolution = 300;  // dots per inch of the layout
constexpr double kMarginMm = 20;  // left, right and top margin
constexpr double kFooterMm = 28;  // bottom margin, holding the footer line

constexpr int kLayoutDpi = 96;  // the unit of frame margins: pixels of the offscreen screen

double MmToDots(double mm) { return mm / 25.4 * kResolution; }
// Frame margins are given in screen pixels; the layout scales them to the device.
double MmToLayout(double mm) { return mm / 25.4 * kLayoutDpi; }

// The nodes of an outline level under one parent: each with its children.
struct OutlineNode {
  const Heading* heading = nullptr;
  std::vector<OutlineNode> children;
};

// Builds the tree of headings: a heading lies under the last one of a lower level.
std::vector<OutlineNode> BuildTree(const std::vector<Heading>& headings) {
  std::vector<OutlineNode> roots;
  for (const Heading& h : headings) {
    std::vector<OutlineNode>* level = &roots;
    int depth = 1;
    while (depth < h.level && !level->empty()) {
      level = &level->back().children;
      ++depth;
    }
    level->push_back(OutlineNode{&h, {}});
  }
  return roots;
}

// Writes the outline items of one level under parent; answers the number of
// items below parent (all shown open).
int WriteOutlineLevel(QPDF& pdf, std::vector<QPDFPageObjectHelper>& pages, QPDFObjectHandle parent,
                      const std::vector<OutlineNode>& nodes) {
  if (nodes.empty()) return 0;
  std::vector<QPDFObjectHandle> items;
  int count = 0;
  for (const OutlineNode& n : nodes) {
    QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(n.heading->title));
    item.replaceKey("/Parent", parent);
    const std::size_t page = std::min<std::size_t>(static_cast<std::size_t>(n.heading->page), pages.size() - 1);
    QPDFObjectHandle dest = QPDFObjectHandle::newArray();
    dest.appendItem(pages[page].getObjectHandle());
    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
    dest.appendItem(QPDFObjectHandle::newNull());
    dest.appendItem(QPDFObjectHandle::newReal(n.heading->top, 1));
    dest.appendItem(QPDFObjectHandle::newNull());
    item.replaceKey("/Dest", dest);
    const int below = WriteOutlineLevel(pdf, pages, item, n.children);
    if (below > 0) item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
    count += 1 + below;
    items.push_back(item);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
    if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
  }
  parent.replaceKey("/First", items.front());
  parent.replaceKey("/Last", items.back());
  return count;
}

// Adds the outline to the laid-out PDF and writes the result.
void AddOutlineAndWrite(const std::string& laidOut, const std::string& output, const std::vector<Heading>& headings) {
  QPDF pdf;
  pdf.processFile(laidOut.c_str());
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  if (pages.empty()) throw std::runtime_error("the laid-out manual has no pages");
  QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
  const int count = WriteOutlineLevel(pdf, pages, outlines, BuildTree(headings));
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
  QPDFObjectHandle root = pdf.getRoot();
  root.replaceKey("/Outlines", outlines);
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
  QPDFWriter writer(pdf, output.c_str());
  writer.setDeterministicID(true);
  writer.setCompressStreams(true);
  writer.write();
}

constexpr double kPictureScale = 0.6;  // pictures of 96-dpi screens, drawn smaller

int HeadingLevel(const QTextBlock& b) { return b.blockFormat().headingLevel(); }

// The page a layout position falls on.
int PageOf(double y, double pageHeight) { return static_cast<int>(std::floor(y / pageHeight)); }

// Where a block's first line ends, in document coordinates.
double FirstLineBottom(QTextDocument& doc, const QTextBlock& b) {
  const QRectF r = doc.documentLayout()->blockBoundingRect(b);
  const QTextLayout* layout = b.layout();
  if (layout && layout->lineCount() > 0) return r.top() + layout->lineAt(0).rect().bottom();
  return r.bottom();
}

// Lays the whole document out again. After a format change the layout is
// otherwise redone lazily, and measures read meanwhile can be stale.
void Relayout(QTextDocument& doc) {
  doc.markContentsDirty(0, doc.characterCount());
  (void)doc.pageCount();
}

// Loads every picture the text names from the source's folder, and scales it
// to its screen size (a little smaller) but at most the text's width.
void LoadPictures(QTextDocument& doc, const QString& folder, double textWidth) {
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat format = fragment.charFormat().toImageFormat();
      const QString name = format.name();
      QImage picture(folder + QLatin1Char('/') + QUrl::fromPercentEncoding(name.toUtf8()));
      if (picture.isNull()) throw std::runtime_error("cannot read the picture " + name.toStdString());
      doc.addResource(QTextDocument::ImageResource, QUrl(name), picture);
      const double scale = std::min(kPictureScale, textWidth / picture.width());
      format.setWidth(picture.width() * scale);
      format.setHeight(picture.height() * scale);
      QTextCursor cursor(&doc);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(format);
      QTextBlockFormat centred = b.blockFormat();
      centred.setAlignment(Qt::AlignHCenter);
      cursor.setBlockFormat(centred);
    }
  }
}

// Whether a block holds a picture.
bool HoldsPicture(const QTextBlock& b) {
  for (auto it = b.begin(); !it.atEnd(); ++it)
    if (it.fragment().isValid() && it.fragment().charFormat().isImageFormat()) return true;
  return false;
}

// Headings stay with the text they introduce, pictures with their caption.
bool KeptWithNext(const QTextBlock& b) { return HeadingLevel(b) >= 1 || HoldsPicture(b); }

// A heading or picture that would be parted from what follows it at a page
// end goes to the next page, with the headings and pictures above it that
// would be left behind: the first text line after such a run must be on the
// run's first page.
void KeepBlocksWithTheirText(QTextDocument& doc, double pageHeight) {
  for (int round = 0; round < 1000; ++round) {
    bool moved = false;
    for (QTextBlock b = doc.begin(); b.isValid() && !moved; b = b.next()) {
      if (!KeptWithNext(b)) continue;
      QTextBlockFormat format = b.blockFormat();
      if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
      QTextBlock text = b.next();
      while (text.isValid() && KeptWithNext(text)) text = text.next();
      if (!text.isValid()) break;
      const double top = doc.documentLayout()->blockBoundingRect(b).top();
      if (PageOf(top, pageHeight) == PageOf(FirstLineBottom(doc, text) - 1, pageHeight)) continue;
      format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
      QTextCursor(b).setBlockFormat(format);
      Relayout(doc);
      moved = true;
    }
    if (!moved) return;
  }
}

// The contents list: a table of the section headings (levels 2 and 3) and
// their pages, put before the first section, which then starts a new page.
// Answers the table; its page numbers are filled in by FillContents.
QTextTable* InsertContents(QTextDocument& doc, const QFont& body) {
  std::vector<QTextBlock> sections;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    if (HeadingLevel(b) == 2 || HeadingLevel(b) == 3) sections.push_back(b);
  if (sections.empty() || !sections.front().previous().isValid()) return nullptr;
  QTextBlockFormat first = sections.front().blockFormat();
  first.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  QTextCursor(sections.front()).setBlockFormat(first);

  QTextCursor cursor(sections.front().previous());
  cursor.movePosition(QTextCursor::EndOfBlock);
  QTextCharFormat plain;
  plain.setFont(body);
  QTextCharFormat bold = plain;
  bold.setFontWeight(QFont::Bold);
  QTextBlockFormat caption;
  caption.setTopMargin(8);
  caption.setBottomMargin(4);
  cursor.insertBlock(caption, bold);
  cursor.insertText(QStringLiteral("Contents"), bold);

  QTextTableFormat format;
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  format.setBorder(0);
  format.setCellSpacing(0);
  format.setCellPadding(1);
  format.setColumnWidthConstraints(
      {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
  QTextTable* table = cursor.insertTable(static_cast<int>(sections.size()), 2, format);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const int row = static_cast<int>(i);
    QTextCursor title = table->cellAt(row, 0).firstCursorPosition();
    QTextBlockFormat indent;
    indent.setLeftMargin(HeadingLevel(sections[i]) == 3 ? 16 : 0);
    title.setBlockFormat(indent);
    title.insertText(sections[i].text(), HeadingLevel(sections[i]) == 2 ? bold : plain);
    QTextCursor page = table->cellAt(row, 1).firstCursorPosition();
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    page.setBlockFormat(right);
    page.insertText(QStringLiteral("000"), plain);
  }
  return table;
}

// Writes each section's page (from 1) into the contents table, in the order
// of the headings of levels 2 and 3.
void FillContents(QTextDocument& doc, QTextTable* table, double pageHeight) {
  if (!table) return;
  int row = 0;
  for (QTextBlock b = doc.begin(); b.isValid() && row < table->rows(); b = b.next()) {
    if (HeadingLevel(b) != 2 && HeadingLevel(b) != 3) continue;
    const int page = PageOf(doc.documentLayout()->blockBoundingRect(b).top(), pageHeight) + 1;
    QTextCursor cell = table->cellAt(row, 1).firstCursorPosition();
    cell.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cell.insertText(QString::number(page));
    ++row;
  }
}

// Lays the source out and writes it to laidOut; answers the headings.
std::vector<Heading> LayOut(const QString& markdown, const QString& folder, const std::string& laidOut) {
  QPdfWriter writer(QString::fromStdString(laidOut));
  writer.setResolution(kResolution);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  writer.setCreator(QStringLiteral("VelmarFolidorPlus5"));

  QTextDocument doc;
  doc.documentLayout()->setPaintDevice(&writer);
  QFont body(QStringLiteral("DejaVu Sans"));
  body.setPointSizeF(10);
  // No ligatures: the text extracted from the manual must read as it was written.
  body.setStyleStrategy(QFont::PreferNoShaping);
  doc.setDefaultFont(body);
  doc.setMarkdown(markdown);
  // Tables span the text's width, with thin collapsed rules and room in each cell.
  for (QTextFrame* f : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(f);
    if (!table) continue;
    QTextTableFormat format = table->format();
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBorderCollapse(true);
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(Qt::gray);
    format.setCellSpacing(0);
    format.setCellPadding(3);
    format.setTopMargin(4);
    format.setBottomMargin(6);
    table->setFormat(format);
  }

  const QSizeF page = writer.pageLayout().fullRectPixels(kResolution).size();
  doc.setPageSize(page);
  QTextFrameFormat frame = doc.rootFrame()->frameFormat();
  frame.setLeftMargin(MmToLayout(kMarginMm));
  frame.setRightMargin(MmToLayout(kMarginMm));
  frame.setTopMargin(MmToLayout(kMarginMm));
  frame.setBottomMargin(MmToLayout(kFooterMm));
  doc.rootFrame()->setFrameFormat(frame);

  LoadPictures(doc, folder, (page.width() - 2 * MmToDots(kMarginMm)) * kLayoutDpi / kResolution);
  QTextTable* contents = InsertContents(doc, body);
  Relayout(doc);
  KeepBlocksWithTheirText(doc, page.height());
  FillContents(doc, contents, page.height());
  Relayout(doc);

  // The title is the first heading; the footer names it.
  QString title;
  std::vector<Heading> headings;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const int level = b.blockFormat().headingLevel();
    if (level < 1 || level > 3) continue;
    if (title.isEmpty()) title = b.text();
    const QRectF r = doc.documentLayout()->blockBoundingRect(b);
    const int index = static_cast<int>(std::floor(r.top() / page.height()));
    const double topOnPage = r.top() - index * page.height();
    headings.push_back({level, b.text().toStdString(), index, (page.height() - topOnPage) * 72.0 / kResolution});
  }
  writer.setTitle(title);

  QPainter painter(&writer);
  QFont footer(QStringLiteral("DejaVu Sans"));
  footer.setPointSizeF(8);
  footer.setStyleStrategy(QFont::PreferNoShaping);
  const int count = doc.pageCount();
  for (int i = 0; i < count; ++i) {
    if (i > 0) writer.newPage();
    painter.save();
    painter.translate(0, -i * page.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, i * page.height(), page.width(), page.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.setFont(footer);
    painter.setPen(Qt::black);
    const QRectF line(MmToDots(kMarginMm), page.height() - MmToDots(kFooterMm) + MmToDots(10),
                      page.width() - 2 * MmToDots(kMarginMm), MmToDots(6));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1 of %2").arg(i + 1).arg(count));
  }
  if (!painter.end()) throw std::runtime_error("the PDF could not be written");
  return headings;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zv_manual_gen SOURCE.md OUTPUT.pdf\n");
    return 2;
  }
  // Fonts need a GUI application; the offscreen platform needs no display.
  // Qt's notes about the environment (no runtime folder) are not the
  // manual's concern; failures are reported below.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "zv_manual_gen: %s\n", qPrintable(text));
  });
  QGuiApplication app(argc, argv);
  const std::string source = argv[1];
  const std::string output = argv[2];
  const std::string laidOut = output + ".layout";
  const std::string partial = output + ".partial";
  try {
    QFile file(QString::fromStdString(source));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + source);
    const QString markdown = QString::fromUtf8(file.readAll());
    const std::vector<Heading> headings = LayOut(markdown, QFileInfo(file).absolutePath(), laidOut);
    AddOutlineAndWrite(laidOut, partial, headings);
    std::remove(laidOut.c_str());
    if (std::rename(partial.c_str(), output.c_str()) != 0) throw std::runtime_error("cannot write " + output);
  } catch (const std::exception& e) {
    std::remove(laidOut.c_str());
    std::remove(partial.c_str());
    std::fprintf(stderr, "zv_manual_gen: %s: %s\n", source.c_str(), e.what());
    return 1;
  }
  return 0;
}
