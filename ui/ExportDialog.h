// Zelvanto — 図面の書き出し: the window that makes the whole sheet of the
// main window's position, with a live preview, and saves or copies it.
#pragma once

#include "ui/ExportDiagram.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace zelvanto {

// The diagram as the export window shows it: fitted to the room it has,
// enlarged only by whole pixels so that small pieces stay sharp, and a
// click on it reported in the diagram's own pixels.
class DiagramPreview : public QWidget {
    Q_OBJECT
public:
    explicit DiagramPreview(QWidget* parent = nullptr);
    void setImage(QImage image);
    const QImage& image() const { return m_image; }
    // Where the diagram is drawn, in the widget's coordinates.
    QRectF imageRect() const;
    QSize sizeHint() const override;

signals:
    void clicked(QPoint imagePoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QImage m_image;
};

class CExportDialog : public QDialog {
    Q_OBJECT
public:
    // Shows input, the position as it was when the window was opened, and
    // keeps what the user chooses in settings for the next opening.
    CExportDialog(std::shared_ptr<const NotationInput> input, ExportSettings& settings, QWidget* parent = nullptr);
    ~CExportDialog() override;

    int DoModal();

    // The diagram as it would be saved in format now.
    Expected<std::string> File(DiagramFormat format);
    // The options the controls stand for now.
    DiagramOptions Options(DiagramFormat format) const;
    DiagramPreview* Preview() const { return m_preview; }
    // The diagram the preview shows, or null when it could not be drawn.
    const Diagram* Shown() const { return m_shown ? &*m_shown : nullptr; }
    QComboBox* StyleBox() const { return m_style; }
    QComboBox* SetBox() const { return m_set; }
    QComboBox* HandsBox() const { return m_hands; }
    QComboBox* CaptionBox() const { return m_caption; }
    QLineEdit* CaptionField() const { return m_captionText; }
    QLineEdit* FirstNameField() const { return m_first; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* CloseButton() const { return m_close; }
    QListWidget* Warnings() const { return m_warnings; }
    const QString& Failure() const { return m_failure; }

    // The buttons' handlers, public so that tests can drive them.
    void OnSave();
    void OnCopy();

private:
    void BuildControls();
    void ShowSettings();
    void TakeSettings();
    void Redraw();
    void OnPreviewClicked(QPoint imagePoint);
    void OnChooseMarkColour();

    std::shared_ptr<const NotationInput> m_input;
    ExportSettings& m_settings;
    ExportDrawer m_drawer;
    std::vector<std::string> m_sets;
    std::string m_firstName; // the players as the position names them
    std::string m_secondName;
    std::optional<Diagram> m_shown; // the diagram the preview shows
    QString m_failure;
    bool m_showing = false; // the controls are being set, not changed by the user

    DiagramPreview* m_preview = nullptr;
    QLabel* m_failureLabel = nullptr;
    QListWidget* m_warnings = nullptr;
    QComboBox* m_style = nullptr;
    QComboBox* m_set = nullptr;
    QSpinBox* m_scale = nullptr;
    QSpinBox* m_width = nullptr;
    QComboBox* m_hands = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    QLineEdit* m_title = nullptr;
    QComboBox* m_caption = nullptr;
    QLineEdit* m_captionText = nullptr;
    QCheckBox* m_lastMove = nullptr;
    QCheckBox* m_flip = nullptr;
    QCheckBox* m_kingOu = nullptr;
    QCheckBox* m_blend = nullptr;
    QPushButton* m_markColour = nullptr;
    QPushButton* m_defaultColour = nullptr;
    QPushButton* m_clearMarks = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace zelvanto
