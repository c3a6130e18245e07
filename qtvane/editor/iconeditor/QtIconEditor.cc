/*
 * Lets the user draw the icon of one type and saves it as an SVG file under the home folder. Tool
 * buttons set the scene's mode; the scene reports each inserted shape back, which returns it to
 * the pointer's mode and marks the drawing modified. Colour, stacking and delete commands act on
 * the scene and set the same flag, which enables Apply and decides whether Ok asks before closing.
 * Saving renders the scene into memory, replaces the file in one step and announces the result
 * with iconSaved.
 */
#include "QtIconEditor.h"

#include "QtIconScene.h"
#include "QtVertex.h"

#include <QAction>
#include <QBuffer>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

// The pictures live in this static library; the resource must be registered
// by hand, outside any namespace.
static void initResources() {
   // The static local makes the registration run once, however many editors are opened.
   static const bool done = [] {
      Q_INIT_RESOURCE(iconeditor);
      return true;
   }();
   (void)done;
}

namespace {

// The initial m_prompt, through which this window asks its questions and reports failures. It
// blocks until the user answers and returns the button pressed.
QMessageBox::StandardButton messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) {
   QMessageBox box(icon, title, text, buttons, parent);
   box.setDefaultButton(defaultButton);
   return QMessageBox::StandardButton(box.exec());
}

// The z value that puts `item` above (step +0.1) or below (step -0.1) every
// item it touches.
qreal stackedZ(const QGraphicsItem *item, qreal step) {
   // Starting at 0, an item that touches nothing gets 0. Equal values count too, since a tie would
   // leave the order open: with neighbours at 0 and 0.1 and a step of +0.1 the result is 0.2,
   // whichever comes first.
   qreal z = 0;
   for (const QGraphicsItem *other : item->collidingItems(Qt::IntersectsItemShape))
      if (step > 0 ? other->zValue() >= z : other->zValue() <= z)
         z = other->zValue() + step;
   return z;
}

// The icon folder under the home folder.
QString iconFolder() {
   // Relative on purpose: mkpath creates it from the home folder and iconPath appends it to the
   // same folder, so both name one place.
   return QString(".norvane") + QDir::separator() + "icons";
}

// A type name names one file in the icon folder; anything that would lead
// the path elsewhere is refused.
bool isPlainFileName(const QString &type) {
   // "pump" passes, while "../pump" is refused for its slash. The backslash counts as a separator
   // on Windows, and a null character could cut the path short in system calls.
   return !type.isEmpty() && type != "." && type != ".." && !type.contains('/') && !type.contains('\\') &&
          !type.contains(QChar(0));
}

} // namespace

// The order of the steps matters: the toolbars use the actions made in createActions, and
// setModified at the end needs the button box.
QtIconEditor::QtIconEditor(QWidget *parent, const QString &type)
   : QMainWindow(parent, Qt::Dialog), m_type(type), m_prompt(messageBox) {
   initResources();
   createActions();
   createToolBox();

   m_scene = new QtIconScene(this);
   m_scene->setSceneRect(QRectF(0, 0, 500, 500));
   connect(m_scene, &QtIconScene::itemInserted, this, &QtIconEditor::itemInserted);
   // A shape being inserted is raised above those it touches, which also marks the drawing
   // modified.
   connect(m_scene, &QtIconScene::itemInserting, this, qOverload<QGraphicsItem *>(&QtIconEditor::bringToFront));

   createToolbars();
   createButtonBox();

   auto *shapes = new QHBoxLayout;
   shapes->addWidget(m_toolBox);
   m_view = new QGraphicsView(m_scene);
   shapes->addWidget(m_view);
   auto *layout = new QVBoxLayout;
   layout->addLayout(shapes);
   layout->addWidget(m_buttonBox);
   auto *central = new QWidget;
   central->setLayout(layout);
   setCentralWidget(central);

   setWindowTitle(tr("Icon editor"));
   // The window frees itself once closed, so its creator must neither delete it afterwards nor
   // keep a plain pointer to it.
   setAttribute(Qt::WA_DeleteOnClose);
   setWindowModality(Qt::WindowModal);
   resize(800, 600);
   setModified(false);
}

void QtIconEditor::setModified(bool modified) {
   m_modified = modified;
   if (QPushButton *apply = m_buttonBox->button(QDialogButtonBox::Apply))
      apply->setEnabled(modified);
}

void QtIconEditor::createActions() {
   m_toFrontAction = new QAction(QIcon(":/images/bringtofront.png"), tr("Bring to &Front"), this);
   m_toFrontAction->setShortcut(QKeySequence(tr("Ctrl+F")));
   m_toFrontAction->setStatusTip(tr("Bring item to front"));
   connect(m_toFrontAction, &QAction::triggered, this, qOverload<>(&QtIconEditor::bringToFront));

   m_sendBackAction = new QAction(QIcon(":/images/sendtoback.png"), tr("Send to &Back"), this);
   m_sendBackAction->setShortcut(QKeySequence(tr("Ctrl+B")));
   m_sendBackAction->setStatusTip(tr("Send item to back"));
   connect(m_sendBackAction, &QAction::triggered, this, &QtIconEditor::sendToBack);

   m_deleteAction = new QAction(QIcon(":/images/delete.png"), tr("&Delete"), this);
   m_deleteAction->setShortcut(QKeySequence(tr("Delete")));
   m_deleteAction->setStatusTip(tr("Delete item from diagram"));
   connect(m_deleteAction, &QAction::triggered, this, &QtIconEditor::deleteItem);
}

void QtIconEditor::createToolBox() {
   m_buttonGroup = new QButtonGroup(this);
   // An exclusive group would not let all its buttons be unchecked, as itemInserted does after a
   // shape is placed. buttonGroupClicked therefore unchecks the other buttons itself.
   m_buttonGroup->setExclusive(false);
   connect(m_buttonGroup, &QButtonGroup::idClicked, this, &QtIconEditor::buttonGroupClicked);

   auto *layout = new QGridLayout;
   layout->addWidget(createCellWidget(tr("Rectangle"), QtIconItem::Rectangle), 0, 0);
   layout->addWidget(createCellWidget(tr("Line"), QtIconItem::Line), 0, 1);
   layout->addWidget(createCellWidget(tr("Ellipse"), QtIconItem::Ellipse), 1, 0);
   layout->addWidget(createCellWidget(tr("Polygon"), QtIconItem::Polygon), 1, 1);
   // Row 3 and column 2 are empty and take the spare space, which keeps the cells together at the
   // top left.
   layout->setRowStretch(3, 10);
   layout->setColumnStretch(2, 10);

   auto *itemWidget = new QWidget;
   itemWidget->setLayout(layout);

   m_toolBox = new QToolBox;
   m_toolBox->setSizePolicy(QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Ignored));
   m_toolBox->setMinimumWidth(itemWidget->sizeHint().width());
   m_toolBox->addItem(itemWidget, tr("Basic Shapes"));
}

QWidget *QtIconEditor::createCellWidget(const QString &text, QtIconItem::DiagramType type) {
   auto *button = new QToolButton;
   button->setIcon(QIcon(QtIconItem(type).image()));
   button->setIconSize(QSize(50, 50));
   button->setCheckable(true);
   // The type's number is the button's id and comes back as the argument of buttonGroupClicked.
   m_buttonGroup->addButton(button, int(type));

   auto *layout = new QGridLayout;
   layout->addWidget(button, 0, 0, Qt::AlignHCenter);
   layout->addWidget(new QLabel(text), 1, 0, Qt::AlignCenter);

   auto *widget = new QWidget;
   widget->setLayout(layout);
   return widget;
}

void QtIconEditor::createToolbars() {
   m_editToolBar = addToolBar(tr("Edit"));
   m_editToolBar->addAction(m_deleteAction);
   m_editToolBar->addAction(m_toFrontAction);
   m_editToolBar->addAction(m_sendBackAction);

   m_fillColorToolButton = createColorToolButton("fillColorButton", SLOT(itemColorChanged()), Qt::white,
                                                 ":/images/floodfill.png", &QtIconEditor::fillButtonTriggered);
   // The menu's default action is the one for the default colour, so the button has a colour to
   // apply before the user picks one.
   m_fillAction = m_fillColorToolButton->menu()->defaultAction();
   m_lineColorToolButton = createColorToolButton("lineColorButton", SLOT(lineColorChanged()), Qt::black,
                                                 ":/images/linecolor.png", &QtIconEditor::lineButtonTriggered);
   m_lineAction = m_lineColorToolButton->menu()->defaultAction();

   m_colorToolBar = addToolBar(tr("Color"));
   m_colorToolBar->addWidget(m_fillColorToolButton);
   m_colorToolBar->addWidget(m_lineColorToolButton);

   m_pointerButton = new QToolButton;
   m_pointerButton->setCheckable(true);
   m_pointerButton->setChecked(true);
   m_pointerButton->setIcon(QIcon(":/images/pointer.png"));
   m_pointerTypeGroup = new QButtonGroup(this);
   // The group is exclusive by default, so its single button stays checked when clicked and
   // checkedId keeps giving PointerMode.
   m_pointerTypeGroup->addButton(m_pointerButton, int(QtIconScene::PointerMode));
   connect(m_pointerTypeGroup, &QButtonGroup::idClicked, this, &QtIconEditor::pointerGroupClicked);

   m_sceneScaleCombo = new QComboBox;
   m_sceneScaleCombo->addItems({tr("50%"), tr("75%"), tr("100%"), tr("125%"), tr("150%")});
   // Selects 100% before the signal is connected: sceneScaleChanged uses m_view, which the
   // constructor creates only after the toolbars.
   m_sceneScaleCombo->setCurrentIndex(2);
   connect(m_sceneScaleCombo, &QComboBox::currentTextChanged, this, &QtIconEditor::sceneScaleChanged);

   m_pointerToolBar = addToolBar(tr("Pointer type"));
   m_pointerToolBar->addWidget(m_pointerButton);
   m_pointerToolBar->addWidget(m_sceneScaleCombo);
}

// The button itself applies the current colour through apply; its arrow opens the menu, whose
// entries call slot to choose another one.
QToolButton *QtIconEditor::createColorToolButton(const QString &name, const char *slot, QColor defaultColor,
                                                 const QString &image, void (QtIconEditor::*apply)()) {
   auto *button = new QToolButton;
   button->setObjectName(name);
   button->setPopupMode(QToolButton::MenuButtonPopup);
   button->setMenu(createColorMenu(slot, defaultColor));
   button->setIcon(createColorToolButtonIcon(image, defaultColor));
   connect(button, &QToolButton::clicked, this, apply);
   return button;
}

void QtIconEditor::createButtonBox() {
   m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel,
                                      Qt::Horizontal, this);
   connect(m_buttonBox, &QDialogButtonBox::clicked, this, &QtIconEditor::clicked);
}

// defaultColor must be one of the five listed colours. Otherwise the menu has no default action,
// and the current fill or line action taken from it would be null.
QMenu *QtIconEditor::createColorMenu(const char *slot, QColor defaultColor) {
   const std::pair<const char *, Qt::GlobalColor> colors[] = {
      {QT_TR_NOOP("black"), Qt::black}, {QT_TR_NOOP("white"), Qt::white}, {QT_TR_NOOP("red"), Qt::red},
      {QT_TR_NOOP("blue"), Qt::blue},   {QT_TR_NOOP("yellow"), Qt::yellow}};
   auto *menu = new QMenu(this);
   for (const auto &[name, color] : colors) {
      auto *action = new QAction(tr(name), this);
      action->setData(QColor(color));
      action->setIcon(createColorIcon(color));
      // The slot comes as a SLOT() string, so the connection has to use the string form on both
      // sides. The colour travels in the action's data, where colorChosen finds it.
      connect(action, SIGNAL(triggered()), this, slot);
      menu->addAction(action);
      if (QColor(color) == defaultColor)
         menu->setDefaultAction(action);
   }
   return menu;
}

// Draws the picture, scaled from 42 x 42, into the upper 50 x 60 pixels and the colour below it.
// The band starts at y = 60 and is clipped at the pixmap's height of 80, so 20 rows show.
QIcon QtIconEditor::createColorToolButtonIcon(const QString &image, QColor color) {
   QPixmap pixmap(50, 80);
   pixmap.fill(Qt::transparent);
   QPainter painter(&pixmap);
   painter.fillRect(QRect(0, 60, 50, 80), color);
   painter.drawPixmap(QRect(0, 0, 50, 60), QPixmap(image), QRect(0, 0, 42, 42));
   return QIcon(pixmap);
}

QIcon QtIconEditor::createColorIcon(QColor color) {
   QPixmap pixmap(20, 20);
   QPainter painter(&pixmap);
   painter.setPen(Qt::NoPen);
   painter.fillRect(QRect(0, 0, 20, 20), color);
   return QIcon(pixmap);
}

void QtIconEditor::clicked(QAbstractButton *button) {
   switch (m_buttonBox->standardButton(button)) {
   case QDialogButtonBox::Apply:
      if (saveIcon())
         setModified(false);
      break;
   case QDialogButtonBox::Cancel:
      close();
      break;
   case QDialogButtonBox::Ok:
      // Nothing to save, for instance right after a successful Apply, so Ok closes without asking.
      // Cancel closes without asking in either case.
      if (!m_modified) {
         close();
         break;
      }
      switch (m_prompt(this, QMessageBox::Warning, tr("QtDocument"),
                       tr("The icon : '%1' was modified.\nDo you want to save the changes?").arg(m_type),
                       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel)) {
      case QMessageBox::Yes:
         // A drawing that could not be saved stays open, so nothing is lost.
         if (saveIcon())
            close();
         break;
      case QMessageBox::No:
         close();
         break;
      default:
         break;
      }
      break;
   default:
      break;
   }
}

void QtIconEditor::buttonGroupClicked(int id) {
   for (QAbstractButton *button : m_buttonGroup->buttons())
      if (m_buttonGroup->id(button) != id)
         button->setChecked(false);
   // The button id is cast to a scene mode, so QtIconItem::DiagramType and QtIconScene::Mode must
   // keep equal numbers for these three. Any other id, the rectangle's included, selects
   // RectangleMode.
   const bool drawingTool = id == QtIconItem::Line || id == QtIconItem::Ellipse || id == QtIconItem::Polygon;
   m_scene->setMode(drawingTool ? QtIconScene::Mode(id) : QtIconScene::RectangleMode);
}

void QtIconEditor::pointerGroupClicked(int) {
   m_scene->setMode(QtIconScene::Mode(m_pointerTypeGroup->checkedId()));
}

// A drawing tool serves for one shape: afterwards the scene goes back to the pointer's mode and no
// tool stays checked.
void QtIconEditor::itemInserted() {
   m_scene->setMode(QtIconScene::Mode(m_pointerTypeGroup->checkedId()));
   for (QAbstractButton *button : m_buttonGroup->buttons())
      button->setChecked(false);
   setModified(true);
}

void QtIconEditor::deleteItem() {
   // Handles go first: a handle only leaves the scene and stays with its shape,
   // which frees it; deleting a shape first would free a selected handle too.
   QList<QGraphicsItem *> shapes;
   // selectedItems returns a list of its own, so taking items out of the scene does not disturb
   // the loop.
   for (QGraphicsItem *item : m_scene->selectedItems()) {
      if (dynamic_cast<QtVertex *>(item))
         m_scene->removeItem(item);
      else
         shapes.append(item);
   }
   qDeleteAll(shapes);
   setModified(true);
}

void QtIconEditor::bringToFront(QGraphicsItem *item) {
   if (!item)
      return;
   item->setZValue(stackedZ(item, 0.1));
   setModified(true);
}

// With several items selected only the first in the list is raised; sendToBack picks its item the
// same way.
void QtIconEditor::bringToFront() {
   const QList<QGraphicsItem *> selected = m_scene->selectedItems();
   if (!selected.isEmpty())
      bringToFront(selected.first());
}

void QtIconEditor::sendToBack() {
   const QList<QGraphicsItem *> selected = m_scene->selectedItems();
   if (selected.isEmpty())
      return;
   selected.first()->setZValue(stackedZ(selected.first(), -0.1));
   setModified(true);
}

// For "75%" the sign is at index 2, so "75" is read and 0.75 returned.
qreal QtIconEditor::zoomScale(const QString &text) {
   return text.left(text.indexOf(tr("%"))).toDouble() / 100.0;
}

// Builds a new transform instead of scaling the current one, so zoom steps do not multiply: 150%
// chosen after 50% gives 1.5, not 0.75. Translating before scaling keeps the offset itself
// unscaled.
QTransform QtIconEditor::zoomed(const QTransform &current, qreal scale) {
   QTransform transform;
   transform.translate(current.dx(), current.dy());
   transform.scale(scale, scale);
   return transform;
}

void QtIconEditor::sceneScaleChanged(const QString &scale) {
   m_view->setTransform(zoomed(m_view->transform(), zoomScale(scale)));
}

// current refers to m_fillAction or m_lineAction, so the choice is remembered for later clicks on
// the button. sender() is the menu action whose signal is being handled; with any other sender the
// former choice stays.
void QtIconEditor::colorChosen(QAction *&current, QToolButton *button, const QString &image) {
   if (auto *chosen = qobject_cast<QAction *>(sender()))
      current = chosen;
   button->setIcon(createColorToolButtonIcon(image, qvariant_cast<QColor>(current->data())));
}

// Choosing a colour also applies it at once, as a click on the button would.
void QtIconEditor::itemColorChanged() {
   colorChosen(m_fillAction, m_fillColorToolButton, ":/images/floodfill.png");
   fillButtonTriggered();
}

void QtIconEditor::lineColorChanged() {
   colorChosen(m_lineAction, m_lineColorToolButton, ":/images/linecolor.png");
   lineButtonTriggered();
}

void QtIconEditor::fillButtonTriggered() {
   // The drawing counts as modified only if the scene answers true.
   if (m_scene->setItemColor(qvariant_cast<QColor>(m_fillAction->data())))
      setModified(true);
}

void QtIconEditor::lineButtonTriggered() {
   if (m_scene->setLineColor(qvariant_cast<QColor>(m_lineAction->data())))
      setModified(true);
}

// Home "/home/me" and type "pump" give "/home/me/.norvane/icons/pump.svg" where the separator is a
// slash. The type is not checked here; saveIcon does that first.
QString QtIconEditor::iconPath(const QString &home, const QString &type) {
   return home + QDir::separator() + iconFolder() + QDir::separator() + type + ".svg";
}

// The result is always false, so saveIcon can report a failure and return it in one statement.
bool QtIconEditor::reportSaveFailure(const QString &reason) {
   m_prompt(this, QMessageBox::Critical, tr("Error"),
            tr("The icon of '%1' could not be saved:\n%2").arg(m_type, reason), QMessageBox::Ok, QMessageBox::Ok);
   return false;
}

// Returns true only when the file matches the drawing. The type name is checked before a path is
// built from it, because that path may be removed or overwritten below. After a failure the
// modified flag stays as it was and the window stays open.
bool QtIconEditor::saveIcon() {
   const QString home = QDir::homePath();
   if (home.isEmpty())
      return reportSaveFailure(tr("there is no home folder"));
   if (!isPlainFileName(m_type))
      return reportSaveFailure(tr("the type name cannot name a file"));
   const QString path = iconPath(home, m_type);

   // An empty drawing means the type has no icon: an existing file is removed, a missing one is
   // fine, and the signal carries a null path.
   if (m_scene->items().isEmpty()) {
      if (QFile::exists(path) && !QFile::remove(path))
         return reportSaveFailure(tr("%1 could not be removed").arg(QDir::toNativeSeparators(path)));
      emit iconSaved(QString());
      return true;
   }

   // Creates both levels as needed and also succeeds when the folder is already there.
   if (!QDir(home).mkpath(iconFolder()))
      return reportSaveFailure(tr("the folder %1 could not be created")
                                  .arg(QDir::toNativeSeparators(home + QDir::separator() + iconFolder())));

   // The SVG is built in memory, so the file is not touched until the drawing is complete.
   QBuffer svg;
   QSvgGenerator generator;
   generator.setOutputDevice(&svg);
   // The 500 x 500 canvas shrinks to 24 x 24, a factor of 0.048: a shape 100 wide becomes 4.8
   // wide.
   generator.setSize(QSize(24, 24));
   generator.setViewBox(QRect(0, 0, 24, 24));
   // The size is written in millimetres, which the SVG reader turns back into
   // whole pixels at 90 dpi, rounding down: 89 dpi reads back as 24 x 24.
   generator.setResolution(89);
   QPainter painter(&generator);

   // Only the shapes go into the icon: no canvas, grid, selection or handles.
   m_scene->setDrawBackground(false);
   // Selected shapes may draw a selection frame, as the ellipse does with its dashed rectangle, so
   // the selection is dropped before rendering and not restored.
   m_scene->clearSelection();
   QList<QGraphicsItem *> shownHandles;
   for (QGraphicsItem *item : m_scene->items())
      if (dynamic_cast<QtVertex *>(item) && item->isVisible()) {
         // Only handles visible now are hidden and listed, so those already hidden stay hidden
         // afterwards.
         item->hide();
         shownHandles.append(item);
      }
   // The null rectangles stand for the whole output and the whole scene rectangle.
   m_scene->render(&painter, QRectF(), QRectF(), Qt::KeepAspectRatio);
   for (QGraphicsItem *handle : shownHandles)
      handle->show();
   m_scene->setDrawBackground(true);
   // The generator writes out its document when painting ends, so the buffer must not be read
   // before this.
   painter.end();

   // Written aside and moved into place, so a failed write keeps the old icon.
   QSaveFile file(path);
   // The checks run in order and stop at the first failure; a short write counts as one. Without
   // commit the temporary file is discarded.
   if (!file.open(QIODevice::WriteOnly) || file.write(svg.data()) != svg.size() || !file.commit())
      return reportSaveFailure(file.errorString());
   // Emitted after the commit, so a receiver finds the new icon at this path.
   emit iconSaved(path);
   return true;
}
