/*
 * Checks the path of a failure from Guard to the error window and out through its buttons and
 * links. Guard turns an exception into a report of the form "label - description", and
 * frmError::Entry shows such a text in a modal window and waits until the user continues or ends
 * the program. Because Entry blocks, the tests look at the window from timers that fire inside its
 * event loop. The fakes for the user interface, the operating system and the settings take effect
 * while they are alive, so they are made before the window opens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <optional>
#include <QDeadlineTimer>
#include <QThread>
#include <thread>

#include "Fakes.h"
#include "platform/ui/LinkLabel.h"
#include "platform/ui/Twips.h"
#include "shell/RuntimeError.h"
#include "shell/frmError.h"
#include "shell/modEXIF.h"
#include "shell/modRegistry.h"

using namespace testing_support;

namespace {

// Runs `inspect` on the error window while Entry waits for it.
void WithOpenWindow(const QString& text, const std::function<void(frmError*)>& inspect) {
  // The timer is queued before Entry, which does not return while the window is open. So inspect
  // must itself close the window, by a button, a key or cmdContinue_Click, or the test would hang.
  // A failed ASSERT in the timer leaves just the lambda; seen then stays false and is reported
  // after Entry.
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* w = qobject_cast<frmError*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    seen = true;
    inspect(w);
  });
  frmError::Entry(text);
  EXPECT_TRUE(seen);
}

TEST(ErrorWindow, ShowsTrimmedTextAndContinueReturns) {
  TestEnvironment env;
  ScriptedUi ui;
  RecordingOs os;
  SetRegistry("About", "Email", "maker@example.com");
  SetRegistry("About", "Web Page", "https://example.com/");
  WithOpenWindow("  frmRename.Entry - File not found  ", [&](frmError* w) {
    EXPECT_EQ(w->windowTitle(), "Lumora - Error");
    EXPECT_EQ(w->lblError->text(), "frmRename.Entry - File not found");
    // Reports can carry file names with characters such as < and &. Plain text shows them as they
    // are, where a label left to guess the format might take them for markup.
    EXPECT_EQ(w->lblError->textFormat(), Qt::PlainText);
    EXPECT_EQ(w->urlWebPage->Address, "https://example.com/");
    EXPECT_EQ(w->urlEmail->MailSubject, "Lumora Error Occurred...");
    EXPECT_EQ(w->urlEmail->MailBody,
              "Dear Torvane Consulting,\r\n\r\nThe following error occurred:\r\n\tfrmRename.Entry - File not found\r\n"
              "Brief Description:\r\n\r\n");
    QTest::mouseClick(w->cmdContinue, Qt::LeftButton);
  });
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ErrorWindow, ShowsItsSmallPictureAtTheTopLeftBesideTheText) {
  TestEnvironment env;
  ScriptedUi ui;
  WithOpenWindow("frmRename.Entry - File not found", [&](frmError* w) {
    // The design's place of the picture, 480 twips square, 120 from the top left corner.
    const QRect place(ui::TwipsToPixelsX(120), ui::TwipsToPixelsY(120), ui::TwipsToPixelsX(480),
                      ui::TwipsToPixelsY(480));
    const QImage shot = w->grab().toImage();
    // At 15 twips a pixel the place is 32 pixels square, 8 from the corner, so more than 256 of
    // its 1024 pixels must differ from white. A quarter leaves room for white parts within the
    // picture itself.
    int drawn = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
      for (int x = place.left(); x <= place.right(); ++x) drawn += QColor(shot.pixel(x, y)) != QColor(Qt::white);
    EXPECT_GT(drawn, place.width() * place.height() / 4) << "no picture where the window has one";
    // Nothing of it outside its place: the white margin around it stays white.
    for (int x = 0; x < place.left(); ++x) EXPECT_EQ(QColor(shot.pixel(x, place.center().y())), QColor(Qt::white));
    for (int y = 0; y < place.top(); ++y) EXPECT_EQ(QColor(shot.pixel(place.center().x(), y)), QColor(Qt::white));
    // The text begins where the design has it, clear of the picture.
    EXPECT_EQ(w->Label1->x(), ui::TwipsToPixelsX(720));
    // The picture ends at 600 twips and the text starts at 720, which leaves 8 pixels between them
    // at 15 twips a pixel.
    EXPECT_EQ(w->Label1->y(), place.top());
    w->cmdContinue_Click();
  });
}

TEST(ErrorWindow, EnterContinuesAndMissingAboutValuesStillShow) {
  TestEnvironment env;
  ScriptedUi ui;
  WithOpenWindow("x - y", [&](frmError* w) {
    // No About values were set here, so the link has no address, and the window must open all the
    // same.
    EXPECT_TRUE(w->urlEmail->Address.isEmpty());
    QTest::keyClick(w, Qt::Key_Return);
  });
}

TEST(ErrorWindow, CopyToClipboardSaysSuccess) {
  TestEnvironment env;
  ScriptedUi ui;
  WithOpenWindow(" modSort.QuickSortMe - Subscript out of range ", [&](frmError* w) {
    // Emptied first, so that the text found below can come from the click alone.
    QApplication::clipboard()->clear();
    QTest::mouseClick(w->cmdCopyToClipboard, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), "modSort.QuickSortMe - Subscript out of range");
    EXPECT_EQ(w->cmdCopyToClipboard->text(), "Success");
    QTest::mouseClick(w->cmdCopyToClipboard, Qt::LeftButton);
    EXPECT_EQ(w->cmdCopyToClipboard->text(), "Success");
    EXPECT_TRUE(w->isVisible());
    w->cmdContinue_Click();
  });
  // The button's caption is the whole answer to the user; no message box is shown.
  EXPECT_TRUE(ui.messages.empty());
}

TEST(ErrorWindow, EndProgramAndEscEndWithoutReturning) {
  TestEnvironment env;
  ScriptedUi ui;
  int ended = 0;
  // The hook counts in place of ending the process, so Entry comes back here and the next window
  // can open.
  frmError::SetEndProgram([&] { ++ended; });
  WithOpenWindow("a - b", [&](frmError* w) { QTest::mouseClick(w->cmdEndProgram, Qt::LeftButton); });
  WithOpenWindow("a - b", [&](frmError* w) { QTest::keyClick(w, Qt::Key_Escape); });
  // The hook holds a reference to the local ended and outlives this test unless it is taken out,
  // so it goes before the variable does.
  frmError::SetEndProgram(nullptr);
  EXPECT_EQ(ended, 2);
}

TEST(ErrorWindowDeathTest, EndProgramEndsTheProcessAtOnce) {
  // In this style the child is a fresh start of the test program, not a fork of one that already
  // has Qt and its threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test again from the top and ends without running a destructor, so a
  // folder it made would stay behind: it works in the settings folder of its parent, which the
  // parent's environment removes.
  static const char kChild[] = "LUMORA_DEATH_TEST_CHILD";
  // Optional, so that the parent can make the environment inside the condition and still keep it
  // until the test ends, after the child is done.
  std::optional<TestEnvironment> env;
  if (!qEnvironmentVariableIsSet(kChild)) {
    env.emplace();
    // The child inherits this variable, finds it set at the check above and makes no environment.
    qputenv(kChild, "1");
  }
  // Exit code 0 shows that the process ended inside Entry. Had Entry returned, the child would go
  // on to exit with 3 and the check would fail.
  EXPECT_EXIT(
      {
        QTimer::singleShot(0, [] {
          auto* w = qobject_cast<frmError*>(QApplication::activeModalWidget());
          if (w) w->cmdEndProgram->click();
        });
        frmError::Entry("x - y");
        std::fprintf(stderr, "returned");
        std::exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  // Lets a repeated run in the same process make its environment again.
  qunsetenv(kChild);
}

// The window laid out at a font: every caption has the room its text takes, and no control lies
// over another or outside the window.
struct FontCase {
  const char* name;
  int pointSize;
  const char* report;
};
// GoogleTest finds this overload by the argument's type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }
class ErrorWindowAtFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(ErrorWindowAtFont, EveryTextFitsItsControlAndNoControlOverlapsAnother) {
  const FontCase& c = GetParam();
  TestEnvironment env;
  ScriptedUi ui;
  SetRegistry("About", "Email", "support@torvane-consulting.example");
  SetRegistry("About", "Web Page", "https://www.torvane-consulting.example/lumora/");
  // The application font is shared by the whole process; it is put back at the end, or later tests
  // would lay out their windows at this case's size.
  const QFont before = QApplication::font();
  QFont font = before;
  font.setPointSize(c.pointSize);
  QApplication::setFont(font);
  WithOpenWindow(c.report, [&](frmError* w) {
    EXPECT_EQ(w->lblError->text(), QString(c.report).trimmed());
    const QList<QLabel*> labels = {w->Label1, w->lblError, w->urlWebPage, w->urlEmail};
    QList<QWidget*> all = {w->Image1};
    const QList<QPushButton*> buttons = {w->cmdCopyToClipboard, w->cmdEndProgram, w->cmdContinue};
    for (QLabel* l : labels) {
      SCOPED_TRACE(l->text().toStdString());
      all << l;
      EXPECT_EQ(l->font().pointSize(), c.pointSize);
      const QFontMetrics fm = l->fontMetrics();
      const QRect room = l->contentsRect();
      if (l->wordWrap()) {
        // Measures the wrapped text at the label's real width in a rectangle far too tall to limit
        // it, so the height that comes back is what the text needs. The width can still exceed the
        // room when a single word is too long to break.
        const QRect needed = fm.boundingRect(QRect(0, 0, room.width(), 100000), int(l->alignment()) | Qt::TextWordWrap, l->text());
        EXPECT_LE(needed.width(), room.width());
        EXPECT_LE(needed.height(), room.height());
      } else {
        EXPECT_LE(fm.horizontalAdvance(l->text()), room.width());
        EXPECT_LE(fm.height(), room.height());
      }
    }
    for (QPushButton* b : buttons) {
      SCOPED_TRACE(b->text().toStdString());
      all << b;
      EXPECT_EQ(b->font().pointSize(), c.pointSize);
      // The style's own measure of what the caption takes, frame and margins included.
      EXPECT_GE(b->width(), b->sizeHint().width());
      EXPECT_GE(b->height(), b->sizeHint().height());
      EXPECT_LT(b->fontMetrics().horizontalAdvance(b->text()), b->width());
    }
    // Compares a pair once by starting j after i: the picture, four labels and three buttons make
    // 8 controls and 28 pairs.
    for (qsizetype i = 0; i < all.size(); ++i) {
      EXPECT_TRUE(all[i]->isVisible());
      EXPECT_TRUE(w->rect().contains(all[i]->geometry())) << all[i]->metaObject()->className();
      for (qsizetype j = i + 1; j < all.size(); ++j)
        EXPECT_FALSE(all[i]->geometry().intersects(all[j]->geometry()))
            << qPrintable(all[i]->objectName()) << i << " and " << j;
    }
    // A copy that says "Success" keeps within its button.
    QTest::mouseClick(w->cmdCopyToClipboard, Qt::LeftButton);
    EXPECT_EQ(w->cmdCopyToClipboard->text(), "Success");
    // The caption changed after the layout was made, so the width is held against the size hint of
    // the new text.
    EXPECT_GE(w->cmdCopyToClipboard->width(), w->cmdCopyToClipboard->sizeHint().width());
    w->cmdContinue_Click();
  });
  QApplication::setFont(before);
}

// Runs the same layout check from 6 to 24 points. The long report has to wrap, and its outer
// spaces have to be trimmed. The names become part of the test names, which allow letters, digits
// and underscores, hence very_large.
INSTANTIATE_TEST_SUITE_P(
    Fonts, ErrorWindowAtFont,
    ::testing::Values(FontCase{"small", 6, "frmEditSettings.SetupCrop - Invalid property value"},
                      FontCase{"usual", 9, "frmEditSettings.SetupCrop - Invalid property value"},
                      FontCase{"large", 16, "frmEditSettings.SetupCrop - Invalid property value"},
                      FontCase{"very_large", 24, "frmEditSettings.SetupCrop - Invalid property value"},
                      FontCase{"large_long_report", 16,
                               "  modViews.LoadJPGs - The folder could not be read, because one of its files is "
                               "named in a way this system cannot show, and the list stops there - Permission "
                               "denied  "}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST(ErrorWindow, MailLinkCannotGainRecipientsOrHeaders) {
  // Holds what could break out of a mail link: & and = to start a new field, ? to start a query,
  // %0A as a line break already encoded, and a real line break before a Bcc header.
  QString body = frmError::MailBody("frmRename.Entry - bad name \"a&cc=evil@x.com?bcc=b@y.com%0A.jpg\"\r\nBcc: z@z");
  QString url = ui::MailToUrl("maker@example.com", "Lumora Error Occurred...", body);
  // Strict mode makes the URL invalid if a character that needs encoding was left bare, where the
  // tolerant mode would repair it and hide the fault.
  QUrl u = QUrl::fromEncoded(url.toLatin1(), QUrl::StrictMode);
  ASSERT_TRUE(u.isValid());
  EXPECT_EQ(u.scheme(), "mailto");
  EXPECT_EQ(u.path(), "maker@example.com");
  QUrlQuery q(u);
  QStringList keys;
  // A bare & in the body would show up here as a further key, such as cc.
  for (const auto& item : q.queryItems()) keys << item.first;
  EXPECT_EQ(keys, (QStringList{"subject", "body"}));
  EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded), body);
  // An address with query characters cannot start a query of its own.
  QUrl v = QUrl::fromEncoded(ui::MailToUrl("a@b.com?cc=c@d.com", "", "").toLatin1(), QUrl::StrictMode);
  // The question mark of the address has to be encoded as %3F; left bare, it would open a query
  // with cc in it.
  EXPECT_FALSE(v.hasQuery());
}

TEST(ErrorWindow, LinkClickOpensThroughTheOsService) {
  TestEnvironment env;
  RecordingOs os;
  ui::LinkLabel l;
  l.AddressType = 1;
  l.Address = "maker@example.com";
  l.MailSubject = "s";
  l.MailBody = "b & c";
  EXPECT_TRUE(l.Open());
  ASSERT_EQ(os.urls.size(), 1u);
  // The body's spaces become %20 and its & becomes %26, so the & cannot split the query in two.
  EXPECT_EQ(os.urls[0].toEncoded(), QByteArray("mailto:maker@example.com?subject=s&body=b%20%26%20c"));
}

TEST(Guard, ReportsLabelAndDescriptionThenCallerGoesOn) {
  ErrorRecorder errors;
  int after = 0;
  auto inner = [&] {
    // The inner Guard reports the failure and swallows it, so the next line runs and the outer
    // Guard sees no exception. That is why the outer call returns true and a single report is
    // made; a Guard whose own body throws returns false.
    Guard("modTest.Inner", [] { RaiseError(errSubscript); });
    ++after;
  };
  EXPECT_TRUE(Guard("modTest.Outer", inner));
  EXPECT_EQ(after, 1);
  EXPECT_EQ(errors.reports, QStringList{"modTest.Inner - Subscript out of range"});
  EXPECT_FALSE(Guard("modTest.Alloc", [] { throw std::bad_alloc(); }));
  EXPECT_EQ(errors.reports.last(), "modTest.Alloc - Out of memory");
}

// A failure on a worker thread (a list's reader formatting a record) is shown by the window on the
// user-interface thread, once the worker has gone on: a window made on the worker would bring the
// program down.
TEST(ErrorWindow, AFailureOnAWorkerThreadIsShownOnTheUserInterfaceThread) {
  TestEnvironment env;
  ScriptedUi ui;
  int16_t rounded = -1;
  // 100000 is beyond the 32767 that an int16_t can hold, so the call overflows, reports it and
  // gives 0. Starting from -1 shows that the 0 came from the call.
  std::thread worker([&] { rounded = modEXIF::RoundWholeNumber(100000.0); });
  worker.join();
  EXPECT_EQ(rounded, 0);
  // The worker has ended and no window is open yet: the report waits until this thread runs its
  // events.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  QString shown;
  bool onUiThread = false;
  QTimer poll;
  // The window opens from within processEvents below and blocks there, so the check needs a timer
  // that goes on firing in the window's own event loop. Once a text has been taken, later ticks do
  // nothing.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* w = qobject_cast<frmError*>(QApplication::activeModalWidget());
    if (!w || !shown.isEmpty()) return;
    shown = w->lblError->text();
    onUiThread = QThread::currentThread() == qApp->thread() && w->thread() == qApp->thread();
    QTest::mouseClick(w->cmdContinue, Qt::LeftButton);
  });
  poll.start(5);
  // Bounds the wait, so that a report that does not arrive fails the test after 20 seconds instead
  // of hanging it.
  QDeadlineTimer deadline(20000);
  while (shown.isEmpty() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(shown, "modEXIF.RoundWholeNumber - Overflow");
  EXPECT_TRUE(onUiThread);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
