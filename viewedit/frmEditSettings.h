#pragma once
// The editor's settings dialog: the parameters of the edit tools on eight tabs, written on OK or
// Apply only for the groups the user changed, with the crop ratio typed into two masked edits of
// the Velmira control library, created by class identifier through the component system.
//
// The editor opens it modally over itself and reads the values from the store afterwards:
//
//   PushWindows(false);
//   frmEditSettings::Entry(this);
//   PushWindows(true);

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
namespace component { class ControlHost; }
namespace ui {
class CheckBox;
class Slider;
class TabStrip;
}  // namespace ui

class frmEditSettings : public QDialog {
  Q_OBJECT
 public:
  // Shows the dialog modally, owned by owner (the editor; may be null), and returns when it has
  // closed. Every opening reads the store again.
  static void Entry(QWidget* owner);
  // The open dialog, or nullptr.
  static frmEditSettings* Form();

  // One slider's place, setting, range and caption (the dialog's table of them).
  struct SliderPart;

  explicit frmEditSettings(QWidget* parent = nullptr);
  ~frmEditSettings() override;

  // The dirty flags, one per group: the group's controls changed since the load or the last Apply.
  bool SaveChanged = false;
  bool SharpenChanged = false;
  bool GammaChanged = false;
  bool RedEyeChanged = false;
  bool AutoLevelChanged = false;
  bool ZoomGroupChanged = false;
  bool TouchUpChanged = false;
  bool CropChanged = false;

  ui::TabStrip* tabSettings;
  ui::Slider* sldSaveCompression;
  ui::Slider* sldSaveAsCompression;
  ui::Slider* sldSharpen;
  ui::Slider* sldGamma;
  ui::Slider* sldRedEyeSaturation;
  ui::Slider* sldRedEyeColorRange;
  ui::Slider* sldAutoLevelLow;
  ui::Slider* sldAutoLevelHigh;
  ui::Slider* sldZoomIncrement;
  ui::Slider* sldZoomMag;
  ui::Slider* sldTouchUpBrushSize;
  ui::Slider* sldTouchUpBrushOpacity;
  QLabel* lblSaveCompression;
  QLabel* lblSaveAsCompression;
  QLabel* lblSharpen;
  QLabel* lblGamma;
  QLabel* lblRedEyeSaturation;
  QLabel* lblRedEyeColorRange;
  QLabel* lblAutoLevelLow;
  QLabel* lblAutoLevelHigh;
  QLabel* lblZoomIncrement;
  QLabel* lblZoomMag;
  QLabel* lblTouchUpBrushSize;
  QLabel* lblTouchUpBrushOpacity;
  ui::CheckBox* chkSaveConfirmation;
  ui::CheckBox* chkSaveExitConfirmation;
  QWidget* fraCropRow;  // the row that holds the two masked edits and the "X" between them
  QPushButton* cmdOK;
  QPushButton* cmdApply;
  QPushButton* cmdCancel;

  // The two masked edits; null when the control could not be created.
  component::ControlHost* mskCropWidth() const { return mskCropWidth_.get(); }
  component::ControlHost* mskCropHeight() const { return mskCropHeight_.get(); }

  void cmdOK_Click();
  void cmdApply_Click();
  void cmdCancel_Click();

 public slots:
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;

 private:
  void Build();
  void Form_Load();
  void Form_Activate();
  void Form_Unload();
  void SetupSave();
  void SetupSharpen();
  void SetupGamma();
  void SetupRedEye();
  void SetupAutoLevel();
  void SetupZoom();
  void SetupTouchUp();
  void SetupCrop();
  void SetLumoraSettings();
  void CreateCropBoxes();
  void Crop_GotFocus(component::ControlHost* box);
  void Crop_LostFocus(component::ControlHost* box, const QString& valueName, const char* label);
  // Reads one slider's setting into it and its caption from the value it then reports.
  void LoadSlider(const SliderPart& part);

  bool unloading_ = false;
  // Declared last: the controls go first, while everything their handlers use is still there.
  std::unique_ptr<component::ControlHost> mskCropWidth_;
  std::unique_ptr<component::ControlHost> mskCropHeight_;
};
