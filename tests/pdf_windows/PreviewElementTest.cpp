// The preview element in a shown dialog: content streams and Cos objects
// become pictures in the element's image view; the records of a dialog go
// when it closes.
#include "WindowTestSupport.h"
#include "host/api/HostCalls.h"
#include "pdf/memfile/PdfPreviewElem.h"

namespace {

using PreviewElement = PdfWindowTest;

struct ShownPreview {
  ZvCtlDialogPtr dialog;
  ZvCtlDataPtr data;
  SMacDialogInfo* window = nullptr;
  SZvCtlElem* preview = nullptr;
  QWidget* View() const {
    SZvCtlElemInfo* info = ZvCtlElemFindInfo(data.get(), preview);
    auto* control = static_cast<ZvCtlCocoaControlBase*>(info->control);
    return control != nullptr ? control->GetNSView() : nullptr;
  }
};

// A modeless dialog with one preview element added by the callback.
void Show(ShownPreview& s, const std::function<SZvCtlElem*(SZvCtlDialog*)>& add) {
  s.dialog.reset(ZvCtlNewDialog("Preview", 0));
  ZvCtlAddNewElement(s.dialog.get(), zvCtlStaticText, 0, -1, "Picture:", nullptr);
  s.preview = add(s.dialog.get());
  s.data.reset(ZvCtlCreateData(s.dialog.get()));
  s.window = ZvCtlPlatformTestModeless(s.data.get(), PDFCtlDialogFilter);
  ASSERT_NE(s.window, nullptr);
}

TEST_F(PreviewElement, RedSquareStreamShowsAsASolidRedSquare) {
  static const char kRed[] = "1 0 0 rg 0 0 50 50 re f";
  ShownPreview s;
  Show(s, [](SZvCtlDialog* d) { return ZvCtlNewPDFCtlStream(d, 0, -1, nullptr, 2, 50, 50, kRed, -1); });
  QWidget* view = s.View();
  ASSERT_NE(view, nullptr);
  EXPECT_NE(dynamic_cast<ZvCtlPictureView*>(view), nullptr);
  EXPECT_EQ(PDFCtlRecordCount(), 1u);
  const QImage picture = PictureOf(view);
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), 50);
  EXPECT_EQ(picture.height(), 50);
  EXPECT_EQ(ShareOf(picture, QColor(255, 0, 0)), 1.0);
  // The element sits at the size it asked for.
  EXPECT_EQ(view->width(), 50);
  EXPECT_EQ(view->height(), 50);
  ZvCtlTerminateDialog(s.window, s.data.get(), 0);
  // The dialog procedure forgets the window's records when it closes.
  EXPECT_EQ(PDFCtlRecordCount(), 0u);
}

TEST_F(PreviewElement, PictureFitsTheElementAndABlankStreamIsEmpty) {
  // A stream larger than the element is scaled down into it, keeping its shape;
  // a blank stream gives a white picture of the element's size.
  static const char kWide[] = "0 0 1 rg 0 0 400 100 re f";
  struct Case {
    const char* stream;
    int width, height;
    QColor colour;
    int expectWidth, expectHeight;
  } cases[] = {{kWide, 200, 100, QColor(0, 0, 255), 200, 50}, {" ", 60, 30, QColor(255, 255, 255), 60, 30}};
  for (const Case& c : cases) {
    ShownPreview s;
    Show(s, [&](SZvCtlDialog* d) {
      SZvCtlPDFCtlInfo* info = new SZvCtlPDFCtlInfo;
      info->text = c.stream;
      info->width = static_cast<ASInt16>(c.stream == kWide ? 400 : c.width);
      info->height = static_cast<ASInt16>(c.stream == kWide ? 100 : c.height);
      return ZvCtlPDFCtlInfoCreateElement(d, 0, -1, nullptr, static_cast<ASInt16>(c.width),
                                          static_cast<ASInt16>(c.height), info);
    });
    const QImage picture = PictureOf(s.View());
    EXPECT_EQ(picture.width(), c.expectWidth) << c.stream;
    EXPECT_EQ(picture.height(), c.expectHeight) << c.stream;
    EXPECT_GT(ShareOf(picture, c.colour), 0.95) << c.stream;
    ZvCtlTerminateDialog(s.window, s.data.get(), 0);
  }
}

TEST_F(PreviewElement, CosObjectWithABBoxIsDrawnAtItsBBox) {
  // A form of its own document: 30 x 20 points, green, whatever size the element has.
  PDDoc doc = PDDocCreate();
  static const char kGreen[] = "0 1 0 rg 0 0 30 20 re f";
  ASStm stm = ASMemStmRdOpen(kGreen, sizeof kGreen - 1);
  CosDoc cosDoc = PDDocGetCosDoc(doc);
  CosObj form = CosNewStream(cosDoc, true, stm, 0, false, CosObj{}, CosObj{}, -1);
  ASStmClose(stm);
  CosObj bbox = CosNewArray(cosDoc, false, 4);
  const int box[4] = {0, 0, 30, 20};
  for (int i = 0; i < 4; ++i) CosArrayPut(bbox, i, CosNewInteger(cosDoc, false, box[i]));
  CosDictPut(CosStreamDict(form), ASAtomFromString("BBox"), bbox);
  {
    ShownPreview s;
    Show(s, [&](SZvCtlDialog* d) {
      SZvCtlPDFCtlInfo* info = new SZvCtlPDFCtlInfo;
      info->object = form;
      info->width = 100;
      info->height = 100;
      return ZvCtlPDFCtlInfoCreateElement(d, 0, -1, nullptr, 100, 100, info);
    });
    const QImage picture = PictureOf(s.View());
    EXPECT_EQ(picture.width(), 30);
    EXPECT_EQ(picture.height(), 20);
    EXPECT_EQ(ShareOf(picture, QColor(0, 255, 0)), 1.0);
    ZvCtlTerminateDialog(s.window, s.data.get(), 0);
  }
  PDDocClose(doc);
}

TEST_F(PreviewElement, APreviewThatCannotBeMadeRaisesToTheDialogRun) {
  // The object's document is gone: making the picture fails, and the error is not swallowed.
  PDDoc doc = PDDocCreate();
  static const char kFill[] = "0 g 0 0 10 10 re f";
  ASStm stm = ASMemStmRdOpen(kFill, sizeof kFill - 1);
  CosObj gone = CosNewStream(PDDocGetCosDoc(doc), true, stm, 0, false, CosObj{}, CosObj{}, -1);
  ASStmClose(stm);
  PDDocClose(doc);
  static const char kBlank[] = " ";
  ShownPreview s;
  Show(s, [](SZvCtlDialog* d) { return ZvCtlNewPDFCtlStream(d, 0, -1, nullptr, 2, 20, 20, kBlank, -1); });
  SZvCtlPDFCtlInfo info{};
  info.object = gone;
  info.width = 20;
  info.height = 20;
  EXPECT_THROW(ZvCtlPDFCtlCallback(s.window, 99, zvCtlTrigInit, &info), HostException);
  ZvCtlTerminateDialog(s.window, s.data.get(), 0);
}

}  // namespace
