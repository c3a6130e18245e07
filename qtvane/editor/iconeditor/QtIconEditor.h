#ifndef QTICONEDITOR_H
#define QTICONEDITOR_H

#include "QtIconItem.h"

#include <QColor>
#include <QMainWindow>
#include <QMessageBox>
#include <QTransform>

#include <functional>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QGraphicsItem;
class QGraphicsView;
class QMenu;
class QToolBar;
class QToolBox;
class QToolButton;
class QtIconScene;

// The window in which the user draws the icon of one node type and saves it
// as a 24 x 24 SVG file in the user's icon folder. It deletes itself on close.
class QtIconEditor : public QMainWindow {
   Q_OBJECT
public:
   // Asks the user a question in a message box and returns the answer; tests
   // replace it to answer without a modal loop.
   using Prompt = std::function<QMessageBox::StandardButton(
      QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;

   QtIconEditor(QWidget *parent, const QString &type);

   bool isModified() const { return m_modified; }
   void setModified(bool modified);
   void setPrompt(Prompt prompt) { m_prompt = std::move(prompt); }

   // Writes the drawing to the type's icon file, or removes that file when the
   // drawing is empty, then emits iconSaved. A failure is reported to the
   // user, nothing is emitted and false is returned.
   bool saveIcon();

   // The icon file of a node type under a home folder.
   static QString iconPath(const QString &home, const QString &type);
   // The view scale that a zoom text such as "150%" asks for.
   static qreal zoomScale(const QString &text);
   // The view transform for a new scale: the old translation, scaled from scratch.
   static QTransform zoomed(const QTransform &current, qreal scale);

signals:
   void iconSaved(QString path);

public slots:
   void clicked(QAbstractButton *button);
   void bringToFront(QGraphicsItem *item);
   void buttonGroupClicked(int id);
   void deleteItem();
   void pointerGroupClicked(int id);
   void bringToFront();
   void sendToBack();
   void itemInserted();
   void sceneScaleChanged(const QString &scale);
   void itemColorChanged();
   void lineColorChanged();
   void fillButtonTriggered();
   void lineButtonTriggered();

private:
   void createActions();
   void createToolBox();
   void createToolbars();
   void createButtonBox();
   QWidget *createCellWidget(const QString &text, QtIconItem::DiagramType type);
   QMenu *createColorMenu(const char *slot, QColor defaultColor);
   // A colour button: a click applies its current colour, its arrow opens the colour menu.
   QToolButton *createColorToolButton(const QString &name, const char *slot, QColor defaultColor,
                                      const QString &image, void (QtIconEditor::*apply)());
   QIcon createColorToolButtonIcon(const QString &image, QColor color);
   QIcon createColorIcon(QColor color);

   // The colour menu's chosen action becomes the button's current one.
   void colorChosen(QAction *&current, QToolButton *button, const QString &image);
   bool reportSaveFailure(const QString &reason);

   QString m_type;
   bool m_modified = false;
   Prompt m_prompt;

   QtIconScene *m_scene = nullptr;
   QGraphicsView *m_view = nullptr;

   QAction *m_deleteAction = nullptr;
   QAction *m_toFrontAction = nullptr;
   QAction *m_sendBackAction = nullptr;

   QToolBar *m_editToolBar = nullptr;
   QToolBar *m_colorToolBar = nullptr;
   QToolBar *m_pointerToolBar = nullptr;
   QComboBox *m_sceneScaleCombo = nullptr;
   QToolButton *m_pointerButton = nullptr;
   QButtonGroup *m_pointerTypeGroup = nullptr;

   QToolBox *m_toolBox = nullptr;
   QButtonGroup *m_buttonGroup = nullptr;

   QToolButton *m_fillColorToolButton = nullptr;
   QToolButton *m_lineColorToolButton = nullptr;
   QAction *m_fillAction = nullptr;
   QAction *m_lineAction = nullptr;

   QDialogButtonBox *m_buttonBox = nullptr;
};

#endif
