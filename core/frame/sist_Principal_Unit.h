#pragma once
// The main window: top bar, the strip of module tabs with its scroll arrows,
// the "Menu Principal" drop-down and the area where module windows live, one
// per class, each with its tab.
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QTimer;
class TImage;
class TModuleForm;

// The build number shown in the top bar.
constexpr int kBuildNumber = 100780;
// "Build: 100780." + the database version.
QString BuildLabelText(const QString& updVersao);
// "Há 03 atualizações disponíveis, deseja aplicá-las agora?"
QString UpdateQuestion(int count);
// Where the strip of tabs may go while an arrow is held: its new left.
int ScrollStrip(int left, int stripWidth, int room, bool toLeft);
// The strip's left that shows the whole tab at tabLeft (inside the strip) in
// the room, moving the strip as little as it can.
int StripLeftShowing(int left, int tabLeft, int tabWidth, int room);

class Tsist_Principal : public QWidget {
  Q_OBJECT
 public:
  explicit Tsist_Principal(QWidget* parent = nullptr);
  ~Tsist_Principal() override;

  // Opens the module window of the class, or brings the open one forward.
  TModuleForm* ShowFormChild(const QString& formClass);
  void ShowFormChildOnClick(QWidget* tab);
  void ShowFormChildOnMouseEnter(QWidget* tab);
  void ShowFormChildOnMouseLeave(QWidget* tab);
  void ImgCloseClick();
  // Hover handlers other windows give their own panel buttons.
  static void BtOnMouseEnter(QObject* sender);
  static void BtOnMouseLeave(QObject* sender);

  void MenuVisible();
  void MenuAtualiza();
  void Pan_Menu_TopoResize();
  void mnLeftMouseDown(QWidget* arrow);
  void mnLeftMouseUp();
  // One 100 ms step of a held arrow.
  void scrollStep();
  void Pan_BtTopoConfigMouseEnter(QObject* sender);
  // globalPos: where the pointer is now (default: the cursor).
  void Pan_BtTopoConfigMouseLeave(QObject* sender, std::optional<QPoint> globalPos = std::nullopt);
  void Pan_BtTopoConfigMenu_OficiosClick(QWidget* head);
  void menuItemClick(QWidget* item);
  // The protocol books; ctrlHeld selects their reset and renumbering variants.
  void Pan_BtTopoProtocoloRTDClick(bool ctrlHeld = false);
  void Pan_BtTopoProtocoloRPJClick(bool ctrlHeld = false);
  void Pan_BtTopoProtocoloPRTAPTClick(bool ctrlHeld = false);
  void Pan_BtTopoProtocoloPRTPRTClick(bool ctrlHeld = false);
  void Pan_BtTopoProtocoloPRTDSTClick(bool ctrlHeld = false);

  void btTopFecharClick();
  void btTopMinimizarClick();
  void btTopLogofClick(bool ctrlHeld = false);
  void btTopUpdateClick(QObject* sender);
  void FormShow();
  void FormCreate();
  void FormDestroy();

  // Open module windows, back to front (the last one is active).
  QList<TModuleForm*> moduleWindows() const;
  TModuleForm* activeWindow() const;
  QList<QWidget*> tabs() const;
  QWidget* tabOf(const TModuleForm* w) const;
  QWidget* menuEntry(int tag) const;

  QFrame* PanelTopo;
  QLabel* lbBuild;
  TImage* btTopUpdate;
  TImage* btTopUpdateOff;
  TImage* btTopLogof;
  TImage* btTopMinimizar;
  TImage* btTopFechar;
  QFrame* Pan_Menu;
  QFrame* Pan_Menu_Clip;
  QFrame* Pan_Menu_Topo;
  QFrame* Pan_Menu_Fixo;
  TImage* mnLeft;
  TImage* mnRight;
  QLabel* Pan_BtTopoConfig;
  QFrame* Pan_BtTopoConfigMenu;
  QWidget* ModuleArea;
  TImage* ImgCloseP;
  TImage* ImgClose;
  TImage* ImgCloseB;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void buildTopBar();
  void buildMenuBar();
  void buildDropDown();
  void fillDropDown() const;
  void layoutTabs();
  void layoutModules();
  void colourTabs(QWidget* active);
  void scrollIntoView(QWidget* tab);
  void openDialog(const QString& formClass, const QString& componentName);
  QList<QPointer<TModuleForm>> order_;
  QList<QWidget*> tabs_;
  mutable QList<QWidget*> entries_;
  QTimer* scrollTimer_;
  QPointer<QWidget> heldArrow_;
};

// The program's main window while it exists.
extern Tsist_Principal* sist_Principal;
