// Rectangle drags of the view table: without a mouse a drag is a single
// point, unless a run set its end point (the script's drag step), which one
// drag takes; the answer is normalised whichever way it was dragged. The
// drag step itself parses two page points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "host/HostView.h"
#include "host/api/HostCalls.h"
#include "host/qt/QtScript.h"

namespace {

std::string Text(const AVDevRect& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
         std::to_string(r.bottom);
}

TEST(HostDragRect, ScriptedEndIsTakenOnceAndNormalised) {
  AVDoc doc = viewtest::OpenFixture("drag", 1);
  ASSERT_NE(doc, nullptr);
  AVPageView view = AVDocGetPageView(doc);
  AVDevRect r{};
  AVPageViewDragRect(view, 40, 50, &r);
  EXPECT_EQ(Text(r), "40 50 40 50");  // no mouse, no scripted end: a single point
  zvhost::HostSetDragEnd(10, 90);
  AVPageViewDragRect(view, 40, 50, &r);
  EXPECT_EQ(Text(r), "10 50 40 90");
  AVPageViewDragRect(view, 40, 50, &r);
  EXPECT_EQ(Text(r), "40 50 40 50");  // taken once
  zvhost::HostSetDragEnd(1, 2);
  zvhost::HostClearDragEnd();
  AVPageViewDragRect(view, 5, 6, &r);
  EXPECT_EQ(Text(r), "5 6 5 6");
  viewtest::CloseAll();
}

TEST(HostDragRect, DragStepTakesTwoPagePoints) {
  std::vector<zvhost::ScriptStep> steps;
  std::string error;
  EXPECT_TRUE(zvhost::ParseScript("drag 10 20 30.5 40\n", &steps, &error)) << error;
  EXPECT_FALSE(zvhost::ParseScript("drag 10 20 30\n", &steps, &error));
  EXPECT_NE(error.find("wrong number of arguments for \"drag\""), std::string::npos) << error;
}

}  // namespace
