// Appearances of form fields for flattening (see FieldAppearance.h). Form
// programs that leave the drawing of their fields to the viewer set
// /NeedAppearances and write no appearance, or an empty one; a sheet has no
// viewer to draw them, so the values are drawn here as a viewer draws them.
#include "engine/FieldAppearance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/glue/HostGlue.h"
#include "core/glue/Holders.h"
#include "core/messages/MessageTable.h"
#include "core/text/SingleByte.h"
#include "core/text/SmartUnicode.h"
#include "core/text/Utf16.h"
#include "host/api/HostCalls.h"
#include "pdf/Matrices.h"
#include "pdf/PdfAtoms.h"
#include "pdf/UtilText.h"
#include "pdf/fonts/BaseFonts.h"

namespace {

ASAtom Key(const char* name) { return ASAtomFromString(name); }

// The entry of a dictionary; the null object when the object is no dictionary.
CosObj Get(CosObj dict, ASAtom key) { return CosObjGetType(dict) == CosDict ? CosDictGet(dict, key) : CosNewNull(); }

// Field flags (/Ff) the drawing reads.
constexpr ASInt32 kFlagMultiline = 1 << 12;
constexpr ASInt32 kFlagPassword = 1 << 13;
constexpr ASInt32 kFlagRadio = 1 << 15;
constexpr ASInt32 kFlagPushButton = 1 << 16;
// Field trees deeper than this are not followed further up.
constexpr int kMostFieldLevels = 32;

// The value of an inheritable field key: the widget's own, else its nearest ancestor's.
CosObj Inherited(CosObj field, ASAtom key) {
  for (int level = 0; level < kMostFieldLevels && CosObjGetType(field) == CosDict; ++level) {
    const CosObj value = CosDictGet(field, key);
    if (CosObjGetType(value) != CosNull) return value;
    field = CosDictGet(field, atom.Parent);
  }
  return CosNewNull();
}

// The key under which a widget copied without its form keeps the defaults
// of the form it came from.
ASAtom SourceFormKey() { return Key("VELM_sourceForm"); }

CosObj DocumentFormOf(CosObj object) {
  const CosObj root = CosDocGetRoot(CosObjGetDoc(object));
  return CosObjGetType(root) == CosDict ? CosDictGet(root, atom.AcroForm) : CosNewNull();
}

// Every default of the form (/NeedAppearances, /DA, /DR) is read here.
CosObj AcroFormOf(CosObj widget) {
  const CosObj carried = CosObjGetType(widget) == CosDict ? CosDictGet(widget, SourceFormKey()) : CosNewNull();
  return CosObjGetType(carried) == CosDict ? carried : DocumentFormOf(widget);
}

double Number(CosObj value, double otherwise) {
  const CosType t = CosObjGetType(value);
  if (t == CosInteger) return CosIntegerValue(value);
  if (t == CosFixed || t == CosReal) return CosFloatValue(value);
  return otherwise;
}

// A PDF text string (UTF-16 with its mark, else PDFDocEncoding) as UTF-8.
std::string TextOf(CosObj string) {
  if (CosObjGetType(string) != CosString) return {};
  ASTArraySize n = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(CosStringValue(string, &n));
  if (bytes == nullptr || n == 0) return {};
  if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    const long needed = SmartUnicodeToUTF8(bytes, static_cast<long>(n), nullptr, 0, 1);
    if (needed <= 0) return {};
    std::string text(static_cast<std::size_t>(needed), '\0');
    SmartUnicodeToUTF8(bytes, static_cast<long>(n), text.data(), needed, 1);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
  }
  std::vector<ASUns16> units(n);
  const long written = PDFDocEncodingToPlatformUnicode(bytes, static_cast<long>(n), units.data(), static_cast<long>(n));
  const long needed = PlatformUnicodeToUTF8BytesNeeded(units.data(), written);
  std::string text(static_cast<std::size_t>(needed) + 1, '\0');
  const long out = PlatformUnicodeToUTF8(units.data(), written, text.data(), needed + 1);
  text.resize(static_cast<std::size_t>(std::max(0L, out)));
  return text;
}

// The field's full name ("parent.child"), for messages.
std::string FieldName(CosObj widget) {
  std::string name;
  CosObj field = widget;
  for (int level = 0; level < kMostFieldLevels && CosObjGetType(field) == CosDict; ++level) {
    const std::string part = TextOf(CosDictGet(field, Key("T")));
    if (!part.empty()) name = name.empty() ? part : part + "." + name;
    field = CosDictGet(field, atom.Parent);
  }
  return name;
}

bool NeedAppearances(CosObj widget) {
  const CosObj acroForm = AcroFormOf(widget);
  if (CosObjGetType(acroForm) != CosDict) return false;
  const CosObj need = CosDictGet(acroForm, Key("NeedAppearances"));
  return CosObjGetType(need) == CosBoolean && CosBooleanValue(need);
}

// The stream the widget's appearance dictionary gives for its state.
CosObj ExistingAppearance(CosObj annot) {
  CosObj normal = Get(Get(annot, Key("AP")), atom.N);
  const CosObj state = CosDictGet(annot, Key("AS"));
  if (CosObjGetType(normal) == CosDict && CosObjGetType(state) == CosName)
    normal = CosDictGet(normal, CosNameValue(state));
  return CosObjGetType(normal) == CosStream ? normal : CosNewNull();
}

// Marks the streams built here, so a widget placed again reuses its own.
ASAtom BuiltKey() { return Key("VELM_fieldAppearance"); }

bool IsBuiltHere(CosObj stream) {
  return CosObjGetType(stream) == CosStream && CosDictKnown(CosStreamDict(stream), BuiltKey());
}

// ---- the default appearance string (/DA)

struct SDefaultAppearance {
  std::string fontName;  // the resource name of "/Name size Tf"
  double size = 0;       // 0: fit the field
  std::string colour;    // the last colour statement ("0 g", "1 0 0 rg", "0 0 0 1 k")
};

SDefaultAppearance ReadDefaultAppearance(const std::string& da) {
  SDefaultAppearance out;
  out.colour = "0 g";
  std::vector<std::string> operands;
  std::size_t at = 0;
  while (at < da.size()) {
    const std::size_t start = da.find_first_not_of(" \t\r\n\f", at);
    if (start == std::string::npos) break;
    std::size_t end = da.find_first_of(" \t\r\n\f/", start + 1);
    if (end == std::string::npos) end = da.size();
    const std::string token = da.substr(start, end - start);
    at = end;
    const char c = token[0];
    if (c == '/' || c == '-' || c == '+' || c == '.' || (c >= '0' && c <= '9')) {
      operands.push_back(token);
      continue;
    }
    const std::size_t n = operands.size();
    if (token == "Tf" && n >= 2 && operands[n - 2][0] == '/') {
      out.fontName = operands[n - 2].substr(1);
      out.size = std::max(0.0, std::atof(operands[n - 1].c_str()));
    } else if ((token == "g" && n >= 1) || (token == "rg" && n >= 3) || (token == "k" && n >= 4)) {
      const std::size_t count = token == "g" ? 1 : token == "rg" ? 3 : 4;
      std::string colour;
      for (std::size_t k = n - count; k < n; ++k) colour += operands[k] + " ";
      out.colour = colour + token;
    }
    operands.clear();
  }
  return out;
}

// The standard font nearest the one /DA names: its family and style from its
// /BaseFont (or, without one, from the resource name's usual abbreviations).
ASInt32 StandardFontFor(CosObj widget, const std::string& fontName) {
  std::string base = fontName;
  const CosObj fonts = Get(Get(AcroFormOf(widget), Key("DR")), atom.Font);
  const CosObj font =
      fontName.empty() || CosObjGetType(fonts) != CosDict ? CosNewNull() : CosDictGet(fonts, Key(fontName.c_str()));
  const CosObj baseFont = CosObjGetType(font) == CosDict ? CosDictGet(font, atom.BaseFont) : CosNewNull();
  if (CosObjGetType(baseFont) == CosName) base = ASAtomGetString(CosNameValue(baseFont));
  const auto has = [&](const char* part) { return base.find(part) != std::string::npos; };
  ASInt32 family = kHelvetica;
  if (has("Cour") || has("Mono")) family = kCourier;
  if (has("Times") || has("TiRo") || has("TiBo") || has("TiIt") || has("TiBI") || (has("Serif") && !has("Sans")))
    family = kTimesRoman;
  const bool bold = has("Bold") || has("Bo") || has("BI");
  const bool italic = has("Italic") || has("Oblique") || has("It") || has("Ob") || has("BI");
  return family + (bold ? 1 : 0) + (italic ? 2 : 0);
}

// ---- drawing

struct SBox {
  double width = 0, height = 0;
};

SBox BoxOf(CosObj widget) {
  const CosObj rect = CosDictGet(widget, Key("Rect"));
  if (CosObjGetType(rect) != CosArray || CosArrayLength(rect) != 4) return {};
  double v[4];
  for (ASTArraySize i = 0; i < 4; ++i) v[i] = Number(CosArrayGet(rect, i), 0);
  return {std::abs(v[2] - v[0]), std::abs(v[3] - v[1])};
}

void AppendNumber(std::string* out, double value) {
  UtilAppendFixed(out, value, 3);
  *out += ' ';
}

// A colour array of /MK (gray, RGB or CMYK) as a statement with the operator
// for filling or stroking; empty when there is none.
std::string MkColour(CosObj mk, const char* key, bool stroke) {
  const CosObj colour = CosObjGetType(mk) == CosDict ? CosDictGet(mk, Key(key)) : CosNewNull();
  if (CosObjGetType(colour) != CosArray) return {};
  const ASTArraySize n = CosArrayLength(colour);
  const char* op = n == 1 ? (stroke ? "G" : "g") : n == 3 ? (stroke ? "RG" : "rg") : n == 4 ? (stroke ? "K" : "k") : "";
  if (*op == 0) return {};
  std::string out;
  for (ASTArraySize i = 0; i < n; ++i) AppendNumber(&out, Number(CosArrayGet(colour, i), 0));
  return out + op + "\n";
}

// The background and border the widget's /MK asks for; the border width from
// /BS (1 when it gives none). Answers the width the text keeps clear of.
double DrawFrame(CosObj widget, SBox box, std::string* out) {
  const CosObj mk = CosDictGet(widget, Key("MK"));
  const CosObj bs = CosDictGet(widget, Key("BS"));
  const double border = CosObjGetType(bs) == CosDict ? Number(CosDictGet(bs, atom.W), 1) : 1;
  const std::string fill = MkColour(mk, "BG", false);
  if (!fill.empty()) {
    *out += fill + "0 0 ";
    AppendNumber(out, box.width);
    AppendNumber(out, box.height);
    *out += "re f\n";
  }
  const std::string stroke = MkColour(mk, "BC", true);
  if (!stroke.empty() && border > 0) {
    *out += stroke;
    AppendNumber(out, border);
    *out += "w\n";
    AppendNumber(out, border / 2);
    AppendNumber(out, border / 2);
    AppendNumber(out, box.width - border);
    AppendNumber(out, box.height - border);
    *out += "re S\n";
  }
  return std::max(border, 0.0);
}

void AppendLiteral(std::string* out, const std::string& bytes) {
  *out += '(';
  for (const char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') *out += '\\';
    *out += c;
  }
  *out += ')';
}

double WidthOf(ASInt32 font, double size, const std::string& bytes) {
  return BaseFontStringWidth(font, FloatToFixed(size), bytes.data(), static_cast<long>(bytes.size()), 1) / 65536.0;
}

// A value's paragraphs: the text between its line breaks (CR, LF or CR LF);
// tabs print as spaces.
std::vector<std::string> Paragraphs(const std::string& text) {
  std::vector<std::string> paragraphs(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      paragraphs.emplace_back();
    } else {
      paragraphs.back() += text[i] == '\t' ? ' ' : text[i];
    }
  }
  return paragraphs;
}

// A paragraph's lines in a multi-line field: words wrapped at the width (a
// word wider than the field stands on a line of its own).
void WrapWords(const std::string& paragraph, ASInt32 font, double size, double width, std::vector<std::string>* lines) {
  std::string line;
  std::size_t at = 0;
  while (at <= paragraph.size()) {
    std::size_t end = paragraph.find(' ', at);
    if (end == std::string::npos) end = paragraph.size();
    const std::string word = paragraph.substr(at, end - at);
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && WidthOf(font, size, longer) > width) {
      lines->push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  lines->push_back(line);
}

// The text a choice field shows for an exported value: the display text of
// its /Opt pair, else the value itself.
std::string ChoiceDisplay(CosObj widget, CosObj value) {
  const CosObj options = Inherited(widget, Key("Opt"));
  if (CosObjGetType(options) == CosArray && CosObjGetType(value) == CosString) {
    const std::string wanted = TextOf(value);
    for (ASTArraySize i = 0; i < CosArrayLength(options); ++i) {
      const CosObj pair = CosArrayGet(options, i);
      if (CosObjGetType(pair) == CosArray && CosArrayLength(pair) == 2 && TextOf(CosArrayGet(pair, 0)) == wanted)
        return TextOf(CosArrayGet(pair, 1));
    }
  }
  return TextOf(value);
}

// What a text or choice field shows, line by line in UTF-8 (a list box each
// chosen value on a line of its own).
std::string ShownText(CosObj widget, bool choice, ASInt32 flags) {
  const CosObj value = Inherited(widget, Key("V"));
  if (!choice) {
    std::string text = TextOf(value);
    if ((flags & kFlagPassword) != 0) {
      std::string stars;
      for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) stars += '*';
      text = stars;
    }
    return text;
  }
  if (CosObjGetType(value) != CosArray) return ChoiceDisplay(widget, value);
  std::string text;
  for (ASTArraySize i = 0; i < CosArrayLength(value); ++i)
    text += (i == 0 ? "" : "\n") + ChoiceDisplay(widget, CosArrayGet(value, i));
  return text;
}

CosObj NewAppearanceStream(CosObj widget, SBox box, const std::string& content, CosObj font, const char* fontName) {
  const CosDoc cos = CosObjGetDoc(widget);
  const CosObj dict = CosNewDict(cos, false, 6);
  CosDictPut(dict, atom.Type, CosNewName(cos, false, atom.XObject));
  CosDictPut(dict, atom.Subtype, CosNewName(cos, false, atom.Form));
  const CosObj bbox = CosNewArray(cos, false, 4);
  const double corners[4] = {0, 0, box.width, box.height};
  for (ASTArraySize i = 0; i < 4; ++i) CosArrayPut(bbox, i, CosNewFloat(cos, false, static_cast<float>(corners[i])));
  CosDictPut(dict, atom.BBox, bbox);
  const CosObj resources = CosNewDict(cos, false, 1);
  if (CosObjGetType(font) == CosDict) {
    const CosObj fonts = CosNewDict(cos, false, 1);
    CosDictPut(fonts, Key(fontName), font);
    CosDictPut(resources, atom.Font, fonts);
  }
  CosDictPut(dict, atom.Resources, resources);
  CosDictPut(dict, BuiltKey(), CosNewBoolean(cos, false, true));
  ASStm stm = ASMemStmRdOpen(content.data(), content.size());
  const CosObj stream =
      CosNewStream(cos, true, stm, 0, false, dict, CosNewNull(), static_cast<ASInt32>(content.size()));
  ASStmClose(stm);
  return stream;
}

// The text or choice field's appearance from its value; the null object for
// an empty value. Raises naming the field when the value cannot be drawn,
// unless the field has an appearance of its own to fall back on.
CosObj BuildTextAppearance(CosObj widget, bool choice, CosObj fallback) {
  const CosObj ffObj = Inherited(widget, Key("Ff"));
  const ASInt32 flags = CosObjGetType(ffObj) == CosInteger ? CosIntegerValue(ffObj) : 0;
  const std::string text = ShownText(widget, choice, flags);
  const SBox box = BoxOf(widget);
  if (text.empty() || box.width <= 0 || box.height <= 0) return CosNewNull();
  // Each paragraph in WinAnsi bytes, the encoding of the standard font drawn with.
  std::vector<std::string> paragraphs = Paragraphs(text);
  for (std::string& paragraph : paragraphs) {
    if (IsLosslessUTF8ToWinANSITerm(paragraph.c_str()) == 0) {
      if (CosObjGetType(fallback) == CosStream) return fallback;
      const std::string message = FormatSystemMessage("pagemg.flat.fieldchars", {FieldName(widget).c_str()});
      ASRaise(ASRegisterErrorStringForText(message.c_str()));
    }
    std::string bytes(paragraph.size() + 1, '\0');
    const long written = UTF8ToWinANSITerm(paragraph.c_str(), bytes.data(), static_cast<long>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max(1L, written) - 1));
    paragraph = bytes;
  }
  CosObj da = Inherited(widget, Key("DA"));
  if (CosObjGetType(da) != CosString) da = Get(AcroFormOf(widget), Key("DA"));
  const SDefaultAppearance look = ReadDefaultAppearance(TextOf(da));
  const ASInt32 font = StandardFontFor(widget, look.fontName);
  const CosObj qObj = Inherited(widget, Key("Q"));
  const ASInt32 quadding = CosObjGetType(qObj) == CosInteger ? CosIntegerValue(qObj) : 0;

  std::string content = "/Tx BMC\nq\n";
  const double border = DrawFrame(widget, box, &content);
  const double pad = border + 1;
  const double innerWidth = std::max(1.0, box.width - 2 * pad);
  const bool multiline = (flags & kFlagMultiline) != 0 || paragraphs.size() > 1;
  double size = look.size;
  if (size <= 0) {
    // Fitted as viewers fit: the field's height, or 12 points for several lines; no smaller than 4.
    size = multiline ? 12 : std::min(12.0, (box.height - 2 * pad) / 1.15);
    if (!multiline && WidthOf(font, size, paragraphs[0]) > innerWidth)
      size *= innerWidth / std::max(1.0, WidthOf(font, size, paragraphs[0]));
    size = std::max(4.0, size);
  }
  std::vector<std::string> lines;
  if (multiline) {
    for (const std::string& paragraph : paragraphs) WrapWords(paragraph, font, size, innerWidth, &lines);
  } else {
    lines.push_back(paragraphs[0]);
  }
  AppendNumber(&content, pad);
  AppendNumber(&content, pad);
  AppendNumber(&content, box.width - 2 * pad);
  AppendNumber(&content, box.height - 2 * pad);
  content += "re W n\nBT\n/FvStd ";
  AppendNumber(&content, size);
  content += "Tf\n" + look.colour + "\n";
  const double leading = size * 1.15;
  // One line sits in the middle of the field's height, several from its top.
  double y = multiline ? box.height - pad - size * 0.9 : (box.height - size * 0.7) / 2;
  for (const std::string& line : lines) {
    const double width = WidthOf(font, size, line);
    const double x = quadding == 1 ? (box.width - width) / 2 : quadding == 2 ? box.width - pad - 1 - width : pad + 1;
    content += "1 0 0 1 ";
    AppendNumber(&content, x);
    AppendNumber(&content, y);
    content += "Tm ";
    AppendLiteral(&content, line);
    content += " Tj\n";
    y -= leading;
  }
  content += "ET\nQ\nEMC\n";
  const CosObj fontDict = BaseFontDict(CosObjGetDoc(widget), font);
  CosDictPut(fontDict, atom.Encoding, CosNewName(CosObjGetDoc(widget), false, atom.WinAnsiEncoding));
  return NewAppearanceStream(widget, box, content, fontDict, "FvStd");
}

// The mark of a ticked check box or chosen radio button: its /MK caption (one
// ZapfDingbats character; a tick for check boxes, a dot for radio buttons by
// default), centred and sized to the field.
CosObj BuildMarkAppearance(CosObj widget, bool radio) {
  const SBox box = BoxOf(widget);
  if (box.width <= 0 || box.height <= 0) return CosNewNull();
  const CosObj mk = CosDictGet(widget, Key("MK"));
  std::string mark = radio ? "l" : "4";
  const std::string caption = TextOf(CosObjGetType(mk) == CosDict ? CosDictGet(mk, Key("CA")) : CosNewNull());
  if (caption.size() == 1 && static_cast<unsigned char>(caption[0]) > 32) mark = caption;
  CosObj da = Inherited(widget, Key("DA"));
  if (CosObjGetType(da) != CosString) da = Get(AcroFormOf(widget), Key("DA"));
  const SDefaultAppearance look = ReadDefaultAppearance(TextOf(da));
  std::string content = "q\n";
  const double border = DrawFrame(widget, box, &content);
  const double side = std::min(box.width, box.height) - 2 * (border + 1);
  double size = look.size > 0 ? look.size : side * 0.8;
  size = std::max(1.0, size);
  const double width = WidthOf(kZapfDingbats, size, mark);
  content += "BT\n/FvMark ";
  AppendNumber(&content, size);
  content += "Tf\n" + look.colour + "\n";
  AppendNumber(&content, (box.width - width) / 2);
  AppendNumber(&content, (box.height - size * 0.7) / 2);
  content += "Td ";
  AppendLiteral(&content, mark);
  content += " Tj\nET\nQ\n";
  return NewAppearanceStream(widget, box, content, BaseFontDict(CosObjGetDoc(widget), kZapfDingbats), "FvMark");
}

// Keeps the built stream as the widget's normal appearance (of its state, for a button).
void KeepAppearance(CosObj widget, CosObj stream, CosObj state) {
  const CosDoc cos = CosObjGetDoc(widget);
  CosObj ap = CosDictGet(widget, Key("AP"));
  if (CosObjGetType(ap) != CosDict) {
    ap = CosNewDict(cos, false, 1);
    CosDictPut(widget, Key("AP"), ap);
  }
  if (CosObjGetType(state) != CosName) {
    CosDictPut(ap, atom.N, stream);
    return;
  }
  CosObj states = CosDictGet(ap, atom.N);
  if (CosObjGetType(states) != CosDict) {
    states = CosNewDict(cos, false, 1);
    CosDictPut(ap, atom.N, states);
  }
  CosDictPut(states, CosNameValue(state), stream);
}

bool UsableStream(CosObj stream) { return CosObjGetType(stream) == CosStream && CosStreamLength(stream) > 0; }

ASAtom FieldType(CosObj widget) {
  const CosObj type = Inherited(widget, Key("FT"));
  return CosObjGetType(type) == CosName ? CosNameValue(type) : ASAtomNull;
}

// The state a button shows: its /AS, else (no /AS written) its field's value.
CosObj ButtonState(CosObj widget) {
  const CosObj state = CosDictGet(widget, Key("AS"));
  if (CosObjGetType(state) == CosName) return state;
  // Radio buttons share their field's value: without /AS no button tells which one it is.
  const CosObj ffObj = Inherited(widget, Key("Ff"));
  if (CosObjGetType(ffObj) == CosInteger && (CosIntegerValue(ffObj) & kFlagRadio) != 0) return CosNewNull();
  const CosObj value = Inherited(widget, Key("V"));
  return CosObjGetType(value) == CosName ? value : CosNewNull();
}

bool IsOn(CosObj state) { return CosObjGetType(state) == CosName && CosNameValue(state) != Key("Off"); }

}  // namespace

CosObj FieldPrintedAppearance(CosObj widget) {
  InitGlobalAtomTable();
  const CosObj existing = ExistingAppearance(widget);
  const ASAtom type = FieldType(widget);
  if (type == Key("Tx") || type == Key("Ch")) {
    if (IsBuiltHere(existing)) return existing;
    if (!NeedAppearances(widget) && UsableStream(existing)) return existing;
    const CosObj built =
        BuildTextAppearance(widget, type == Key("Ch"), UsableStream(existing) ? existing : CosNewNull());
    if (CosObjGetType(built) != CosStream || CosObjEqual(built, existing)) return built;
    KeepAppearance(widget, built, CosNewNull());
    return built;
  }
  if (type == Key("Btn")) {
    const CosObj ffObj = Inherited(widget, Key("Ff"));
    const ASInt32 flags = CosObjGetType(ffObj) == CosInteger ? CosIntegerValue(ffObj) : 0;
    if ((flags & kFlagPushButton) != 0 || UsableStream(existing)) return existing;
    const CosObj state = ButtonState(widget);
    if (!IsOn(state)) return CosNewNull();
    const CosObj built = BuildMarkAppearance(widget, (flags & kFlagRadio) != 0);
    if (CosObjGetType(built) == CosStream) KeepAppearance(widget, built, state);
    return built;
  }
  return existing;
}

bool FieldDrawnWithoutAppearance(CosObj widget) {
  InitGlobalAtomTable();
  if (CosObjGetType(widget) != CosDict || CosObjGetType(CosDictGet(widget, Key("AP"))) == CosDict) return false;
  const ASAtom type = FieldType(widget);
  if (type == Key("Tx") || type == Key("Ch")) return CosObjGetType(Inherited(widget, Key("V"))) != CosNull;
  if (type == Key("Btn")) return IsOn(ButtonState(widget));
  return false;
}

void CarrySourceFormDefaults(PDDoc target, ASInt32 first, ASInt32 count, PDDoc source) {
  InitGlobalAtomTable();
  const CosObj root = CosDocGetRoot(PDDocGetCosDoc(source));
  const CosObj sourceForm = CosObjGetType(root) == CosDict ? CosDictGet(root, atom.AcroForm) : CosNewNull();
  if (CosObjGetType(sourceForm) != CosDict) return;
  const CosDoc cos = PDDocGetCosDoc(target);
  CosObj defaults = CosNewNull();  // made at the first widget that needs it
  const auto makeDefaults = [&] {
    defaults = CosNewDict(cos, true, 4);
    const CosObj need = CosDictGet(sourceForm, Key("NeedAppearances"));
    if (CosObjGetType(need) == CosBoolean)
      CosDictPut(defaults, Key("NeedAppearances"), CosNewBoolean(cos, false, CosBooleanValue(need)));
    const CosObj da = CosDictGet(sourceForm, Key("DA"));
    if (CosObjGetType(da) == CosString) {
      ASTArraySize n = 0;
      const char* bytes = CosStringValue(da, &n);
      CosDictPut(defaults, Key("DA"), CosNewString(cos, false, bytes, n));
    }
    const CosObj q = CosDictGet(sourceForm, Key("Q"));
    if (CosObjGetType(q) == CosInteger) CosDictPut(defaults, Key("Q"), CosNewInteger(cos, false, CosIntegerValue(q)));
    // Of the default resources only what the drawing reads: each font's base font.
    const CosObj fonts = Get(CosDictGet(sourceForm, Key("DR")), atom.Font);
    if (CosObjGetType(fonts) != CosDict) return;
    struct Names {
      CosDoc cos;
      CosObj out;
    } names{cos, CosNewDict(cos, false, 4)};
    CosObjEnum(
        fonts,
        [](CosObj key, CosObj font, void* data) -> ASBool {
          auto* n = static_cast<Names*>(data);
          const CosObj base = Get(font, atom.BaseFont);
          if (CosObjGetType(key) != CosName || CosObjGetType(base) != CosName) return true;
          const CosObj entry = CosNewDict(n->cos, false, 1);
          CosDictPut(entry, atom.BaseFont, CosNewName(n->cos, false, CosNameValue(base)));
          CosDictPut(n->out, CosNameValue(key), entry);
          return true;
        },
        &names);
    const CosObj dr = CosNewDict(cos, false, 1);
    CosDictPut(dr, atom.Font, names.out);
    CosDictPut(defaults, Key("DR"), dr);
  };
  const ASInt32 end = std::min(first + count, PDDocGetNumPages(target));
  for (ASInt32 p = std::max(first, 0); p < end; ++p) {
    const PDPagePtr page(PDDocAcquirePage(target, p));
    const CosObj annots = CosDictGet(PDPageGetCosObj(page.get()), atom.Annots);
    if (CosObjGetType(annots) != CosArray) continue;
    for (ASTArraySize i = 0; i < CosArrayLength(annots); ++i) {
      const CosObj widget = CosArrayGet(annots, i);
      if (CosObjGetType(widget) != CosDict || CosNameValue(CosDictGet(widget, atom.Subtype)) != atom.Widget) continue;
      if (CosObjGetType(defaults) == CosNull) makeDefaults();
      CosDictPut(widget, SourceFormKey(), defaults);
    }
  }
}
