// The program's item views are not repainted when their window is activated or deactivated while
// that leaves their look as it is (a palette that is the same in an active and an inactive
// window), and are when it does not. Each view's paints are counted on its viewport; a label in
// the same window is repainted after the activation, and the window paints everything left
// dirty in the same pass, so once the label has been painted the count is final.
#include <gtest/gtest.h>

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "platform/grid/SGGrid.h"
#include "platform/ui/CheckListView.h"
#include "platform/ui/ListBox.h"
#include "support/PaintCounter.h"
#include "support/Patience.h"

namespace {

using testing_support::PaintCounter;

struct Case {
  const char* name;
  // Makes the view in the layout and gives the widget whose paints are counted.
  std::function<QWidget*(QVBoxLayout& layout)> make;
};

std::vector<Case> Views() {
  return {
      {"list box",
       [](QVBoxLayout& layout) {
         auto* list = new ui::ListBox;
         list->AddItems({"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG"});
         list->SetSelected(1, true);
         layout.addWidget(list);
         return list->viewport();
       }},
      {"check list",
       [](QVBoxLayout& layout) {
         auto* list = new ui::CheckListView;
         list->Add("a", "Show EXIF");
         list->Add("b", "Show tooltips");
         layout.addWidget(list);
         return list->viewport();
       }},
      {"grid cells",
       [](QVBoxLayout& layout) {
         auto* g = new grid::SGGrid;
         const int name = g->Columns().Add("Name").Position();
         g->SetRowCount(3);
         for (int r = 1; r <= 3; ++r) g->CellByIndex(r, name).SetValue(QStringLiteral("IMG_%1.JPG").arg(r));
         layout.addWidget(g);
         return g->View()->viewport();
       }},
      {"grid headings",
       [](QVBoxLayout& layout) {
         auto* g = new grid::SGGrid;
         g->Columns().Add("Name").SetCaption("Files To Rename");
         layout.addWidget(g);
         return g->View()->horizontalHeader()->viewport();
       }},
  };
}

// The paints of `counted` caused by an activation and a deactivation of `window`.
int PaintsOfActivation(QWidget& window, QLabel& marker, QWidget* counted) {
  PaintCounter paints(counted);
  for (QEvent::Type type : {QEvent::WindowActivate, QEvent::WindowDeactivate}) {
    PaintCounter markerPaints(&marker);
    QEvent activation(type);
    QCoreApplication::sendEvent(&window, &activation);
    marker.update();
    if (!QTest::qWaitFor([&] { return markerPaints.paints > 0; }, testing_support::kPatienceMs)) {
      ADD_FAILURE() << "the window was not painted";
      return -1;
    }
  }
  return paints.paints;
}

struct Shown {
  QWidget window;
  QLabel* marker;
  QWidget* counted;
  explicit Shown(const Case& c) {
    auto* layout = new QVBoxLayout(&window);
    marker = new QLabel(QStringLiteral("marker"));
    layout->addWidget(marker);
    counted = c.make(*layout);
    window.resize(400, 300);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
  }
  // Paints what is pending: it is over once the marker, painted with everything, has been.
  void Settle() {
    PaintCounter painted(marker);
    marker->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted.paints > 0; }, testing_support::kPatienceMs));
  }
};

TEST(SteadyView, AnActivationThatLeavesTheLookAsItIsRepaintsNoView) {
  for (const Case& c : Views()) {
    SCOPED_TRACE(c.name);
    Shown shown(c);
    ASSERT_TRUE(shown.window.palette().isEqual(QPalette::Active, QPalette::Inactive));
    EXPECT_EQ(PaintsOfActivation(shown.window, *shown.marker, shown.counted), 0);
  }
}

TEST(SteadyView, AnActivationThatChangesTheLookRepaintsTheView) {
  for (const Case& c : Views()) {
    SCOPED_TRACE(c.name);
    Shown shown(c);
    QPalette palette = shown.window.palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::gray);
    palette.setColor(QPalette::Inactive, QPalette::Button, Qt::darkGray);
    shown.window.setPalette(palette);
    shown.Settle();
    EXPECT_GT(PaintsOfActivation(shown.window, *shown.marker, shown.counted), 0);
  }
}

}  // namespace
