// Zelvanto — the export window.
#include "ui/ExportDialog.h"

#include "base/AppDir.h"
#include "diagram/DiagramWriter.h"
#include "diagram/Overlay.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>
#include <new>

namespace zelvanto {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Bytes(const QString& text) { return text.toStdString(); }

// The kinds of file a style can be saved as, in the order the file dialog
// offers them.
std::vector<DiagramFormat> SaveFormats(DiagramStyle style)
{
    if (style == DiagramStyle::Book)
        return {DiagramFormat::Png, DiagramFormat::Svg, DiagramFormat::Pdf};
    return {DiagramFormat::Png};
}

std::string FormatLabel(DiagramFormat format)
{
    switch (format) {
    case DiagramFormat::Svg:
        return "SVG 画像";
    case DiagramFormat::Pdf:
        return "PDF 文書";
    case DiagramFormat::Png:
        break;
    }
    return "PNG 画像";
}

} // namespace

DiagramPreview::DiagramPreview(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("升をクリックすると印を付けたり外したりします"));
}

void DiagramPreview::setImage(QImage image)
{
    m_image = std::move(image);
    update();
}

QSize DiagramPreview::sizeHint() const
{
    const int em = fontMetrics().height();
    return QSize(em * 30, em * 33);
}

QRectF DiagramPreview::imageRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return {};
    // In device pixels: a picture smaller than the room is enlarged by whole
    // pixels only, one larger is reduced to fit.
    const qreal ratio = devicePixelRatioF();
    const qreal fit = std::min(width() * ratio / m_image.width(), height() * ratio / m_image.height());
    const qreal factor = fit >= 1 ? std::floor(fit) : fit;
    const QSizeF size(m_image.width() * factor / ratio, m_image.height() * factor / ratio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void DiagramPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QRectF at = imageRect();
    if (at.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, at.width() * devicePixelRatioF() < m_image.width());
    painter.drawImage(at, m_image);
}

void DiagramPreview::mousePressEvent(QMouseEvent* event)
{
    const QRectF at = imageRect();
    if (event->button() != Qt::LeftButton || !at.contains(event->position()))
        return;
    const QPointF inside = event->position() - at.topLeft();
    emit clicked(QPoint(static_cast<int>(inside.x() * m_image.width() / at.width()),
                        static_cast<int>(inside.y() * m_image.height() / at.height())));
}

CExportDialog::CExportDialog(std::shared_ptr<const NotationInput> input, ExportSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_input(std::move(input))
    , m_settings(settings)
    , m_drawer(g_appDir)
    , m_sets(AvailableSets(g_appDir))
{
    setWindowTitle(QStringLiteral("図面の書き出し"));
    if (m_input && m_input->notation != Notation::Layout) {
        m_firstName = m_input->record.firstPlayer;
        m_secondName = m_input->record.secondPlayer;
    }
    BuildControls();
    ShowSettings();
    Redraw();
}

CExportDialog::~CExportDialog() = default;

int CExportDialog::DoModal()
{
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

void CExportDialog::BuildControls()
{
    const bool layout = !m_input || m_input->notation == Notation::Layout;
    const bool handicap = !layout && m_input->record.handicap;

    m_preview = new DiagramPreview(this);
    m_failureLabel = new QLabel(this);
    m_failureLabel->setWordWrap(true);
    m_failureLabel->hide();
    m_warnings = new QListWidget(this);
    m_warnings->setAccessibleName(QStringLiteral("描けなかった駒画像"));
    m_warnings->setMaximumHeight(m_warnings->fontMetrics().height() * 5);
    m_warnings->hide();

    m_style = new QComboBox(this);
    m_style->addItem(QStringLiteral("本の図面"));
    m_style->addItem(QStringLiteral("駒画像"));
    m_set = new QComboBox(this);
    for (const std::string& set : m_sets)
        m_set->addItem(set.empty() ? QStringLiteral("標準") : QFile::decodeName(QByteArray::fromStdString(set)));
    m_scale = new QSpinBox(this);
    m_scale->setRange(kMinScale, kMaxScale);
    m_scale->setSuffix(QStringLiteral(" 倍"));
    m_width = new QSpinBox(this);
    m_width->setRange(kMinBookWidth, kMaxBookWidth);
    m_width->setSingleStep(50);
    m_width->setSuffix(QStringLiteral(" px"));
    // A size typed digit by digit is drawn once it is finished.
    m_width->setKeyboardTracking(false);
    m_kingOu = new QCheckBox(QStringLiteral("後手の玉を王と書く"), this);
    m_blend = new QCheckBox(QStringLiteral("駒の透明な所に盤を見せる"), this);

    m_hands = new QComboBox(this);
    m_hands->addItem(QStringLiteral("両方"));
    m_hands->addItem(handicap ? QStringLiteral("下手のみ") : QStringLiteral("先手のみ"));
    m_hands->addItem(QStringLiteral("なし"));
    m_first = new QLineEdit(Text(m_firstName), this);
    m_second = new QLineEdit(Text(m_secondName), this);
    m_title = new QLineEdit(this);
    m_caption = new QComboBox(this);
    m_caption->addItem(QStringLiteral("なし"));
    m_caption->addItem(QStringLiteral("自動 (手数と最終手)"));
    m_caption->addItem(QStringLiteral("文字を入れる"));
    m_captionText = new QLineEdit(this);
    m_captionText->setPlaceholderText(QStringLiteral("例 : 【問題図】"));
    m_lastMove = new QCheckBox(QStringLiteral("最終手の升に色を付ける"), this);
    m_flip = new QCheckBox(QStringLiteral("盤を後手から見る"), this);
    m_clearMarks = new QPushButton(QStringLiteral("印を全部外す"), this);
    m_markColour = new QPushButton(this);
    m_markColour->setAccessibleName(QStringLiteral("印の色"));
    m_defaultColour = new QPushButton(QStringLiteral("既定の色"), this);
    m_markColour->setAutoDefault(false);
    m_defaultColour->setAutoDefault(false);

    // What this position cannot give is offered greyed out, and the
    // setting is kept for the next position that can.
    if (layout) {
        if (auto* model = qobject_cast<QStandardItemModel*>(m_caption->model()))
            model->item(1)->setEnabled(false);
        m_first->setEnabled(false);
        m_second->setEnabled(false);
    }
    m_lastMove->setEnabled(m_input && HasLastMove(*m_input));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("描き方(&S)"), m_style);
    form->addRow(QStringLiteral("駒の組(&K)"), m_set);
    form->addRow(QStringLiteral("拡大(&Z)"), m_scale);
    form->addRow(QStringLiteral("幅(&W)"), m_width);
    form->addRow(QString(), m_kingOu);
    form->addRow(QString(), m_blend);
    form->addRow(QStringLiteral("持駒(&H)"), m_hands);
    form->addRow(handicap ? QStringLiteral("下手(&B)") : QStringLiteral("先手(&B)"), m_first);
    form->addRow(handicap ? QStringLiteral("上手(&G)") : QStringLiteral("後手(&G)"), m_second);
    form->addRow(QStringLiteral("表題(&T)"), m_title);
    form->addRow(QStringLiteral("説明(&C)"), m_caption);
    form->addRow(QString(), m_captionText);
    form->addRow(QString(), m_lastMove);
    form->addRow(QString(), m_flip);
    auto* marks = new QLabel(QStringLiteral("図の升をクリックすると印が付きます"), this);
    marks->setWordWrap(true);
    form->addRow(QString(), marks);
    form->addRow(QString(), m_clearMarks);
    auto* colour = new QHBoxLayout;
    colour->addWidget(m_markColour, 1);
    colour->addWidget(m_defaultColour);
    // A label before a layout has no buddy of its own to give its key to.
    auto* colourLabel = new QLabel(QStringLiteral("印の色(&M)"), this);
    colourLabel->setBuddy(m_markColour);
    form->addRow(colourLabel, colour);

    m_save = new QPushButton(QStringLiteral("保存(&A)..."), this);
    m_copy = new QPushButton(QStringLiteral("コピー(&O)"), this);
    m_close = new QPushButton(QStringLiteral("閉じる"), this);
    m_save->setAutoDefault(false);
    m_copy->setAutoDefault(false);
    m_close->setAutoDefault(false);
    m_clearMarks->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_close);

    auto* left = new QVBoxLayout;
    left->addWidget(m_preview, 1);
    left->addWidget(m_failureLabel);
    left->addWidget(m_warnings);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* whole = new QVBoxLayout(this);
    whole->addLayout(top, 1);
    whole->addLayout(buttons);

    const auto changed = [this] {
        if (m_showing)
            return;
        TakeSettings();
        ShowSettings();
        Redraw();
    };
    connect(m_style, &QComboBox::currentIndexChanged, this, changed);
    connect(m_set, &QComboBox::currentIndexChanged, this, changed);
    connect(m_scale, &QSpinBox::valueChanged, this, changed);
    connect(m_width, &QSpinBox::valueChanged, this, changed);
    connect(m_kingOu, &QCheckBox::toggled, this, changed);
    connect(m_blend, &QCheckBox::toggled, this, changed);
    connect(m_markColour, &QPushButton::clicked, this, &CExportDialog::OnChooseMarkColour);
    connect(m_defaultColour, &QPushButton::clicked, this, [this] {
        m_settings.markColour.reset();
        ShowSettings();
        Redraw();
    });
    connect(m_hands, &QComboBox::currentIndexChanged, this, changed);
    connect(m_first, &QLineEdit::textChanged, this, changed);
    connect(m_second, &QLineEdit::textChanged, this, changed);
    connect(m_title, &QLineEdit::textChanged, this, changed);
    connect(m_caption, &QComboBox::currentIndexChanged, this, changed);
    connect(m_captionText, &QLineEdit::textChanged, this, changed);
    connect(m_lastMove, &QCheckBox::toggled, this, changed);
    connect(m_flip, &QCheckBox::toggled, this, changed);
    connect(m_clearMarks, &QPushButton::clicked, this, [this] {
        m_settings.marks.clear();
        Redraw();
    });
    connect(m_preview, &DiagramPreview::clicked, this, &CExportDialog::OnPreviewClicked);
    connect(m_save, &QPushButton::clicked, this, &CExportDialog::OnSave);
    connect(m_copy, &QPushButton::clicked, this, &CExportDialog::OnCopy);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void CExportDialog::ShowSettings()
{
    m_showing = true;
    const bool book = m_settings.style == DiagramStyle::Book;
    m_style->setCurrentIndex(book ? 0 : 1);
    int set = 0;
    for (size_t n = 0; n < m_sets.size(); ++n)
        if (m_sets[n] == m_settings.set)
            set = static_cast<int>(n);
    m_set->setCurrentIndex(set);
    m_scale->setValue(m_settings.scale);
    m_width->setValue(m_settings.width);
    m_kingOu->setChecked(m_settings.secondKingOu);
    m_blend->setChecked(m_settings.blend);
    // The button shows the colour chosen, or says the style's own is used.
    if (m_settings.markColour) {
        const QColor colour = QColor::fromRgba(*m_settings.markColour);
        QPixmap swatch(m_markColour->fontMetrics().height(), m_markColour->fontMetrics().height());
        swatch.fill(colour);
        m_markColour->setIcon(QIcon(swatch));
        m_markColour->setText(colour.name(QColor::HexArgb).toUpper());
    } else {
        m_markColour->setIcon(QIcon());
        m_markColour->setText(QStringLiteral("既定"));
    }
    m_defaultColour->setEnabled(m_settings.markColour.has_value());
    m_hands->setCurrentIndex(static_cast<int>(m_settings.hands));
    if (m_title->text() != Text(m_settings.title))
        m_title->setText(Text(m_settings.title));
    m_caption->setCurrentIndex(static_cast<int>(m_settings.caption));
    if (m_captionText->text() != Text(m_settings.captionText))
        m_captionText->setText(Text(m_settings.captionText));
    m_lastMove->setChecked(m_settings.lastMove);
    m_flip->setChecked(m_settings.flip);

    // A picture set has its own size; only a drawn diagram can be any.
    m_set->setEnabled(!book);
    m_scale->setEnabled(!book);
    m_width->setEnabled(book);
    m_kingOu->setEnabled(book);
    m_blend->setEnabled(!book);
    m_captionText->setEnabled(m_settings.caption == ExportSettings::Caption::Text);
    m_showing = false;
}

void CExportDialog::TakeSettings()
{
    m_settings.style = m_style->currentIndex() == 1 ? DiagramStyle::Pictures : DiagramStyle::Book;
    const int set = m_set->currentIndex();
    m_settings.set = set >= 0 && static_cast<size_t>(set) < m_sets.size() ? m_sets[static_cast<size_t>(set)] : "";
    m_settings.scale = m_scale->value();
    m_settings.width = m_width->value();
    m_settings.secondKingOu = m_kingOu->isChecked();
    m_settings.blend = m_blend->isChecked();
    m_settings.hands = static_cast<ExportSettings::Hands>(std::max(0, m_hands->currentIndex()));
    m_settings.title = Bytes(m_title->text());
    m_settings.caption = static_cast<ExportSettings::Caption>(std::max(0, m_caption->currentIndex()));
    m_settings.captionText = Bytes(m_captionText->text());
    m_settings.lastMove = m_lastMove->isChecked();
    m_settings.flip = m_flip->isChecked();
}

DiagramOptions CExportDialog::Options(DiagramFormat format) const
{
    // A name left as the position gives it is the record's, as the
    // renderer takes it when none is given; one the user changed, even to
    // nothing, is the user's.
    ExportNames names;
    if (Bytes(m_first->text()) != m_firstName)
        names.first = Bytes(m_first->text());
    if (Bytes(m_second->text()) != m_secondName)
        names.second = Bytes(m_second->text());
    const NotationInput none;
    return ExportOptions(m_settings, names, g_appDir, format, m_input ? *m_input : none);
}

void CExportDialog::Redraw()
{
    Expected<Diagram> diagram = Result::SystemError(ENOMEM);
    try {
        diagram = m_input ? m_drawer.draw(*m_input, Options(DiagramFormat::Png))
                          : Expected<Diagram>(Result::Invalid("no position"));
    } catch (const std::bad_alloc&) {
        diagram = Result::SystemError(ENOMEM);
    }
    m_warnings->clear();
    if (!diagram.ok()) {
        m_shown.reset();
        m_failure = Text(ExportFailure(diagram.result()));
        m_failureLabel->setText(m_failure);
        m_failureLabel->show();
        m_warnings->hide();
        m_preview->setImage(QImage());
        m_save->setEnabled(false);
        m_copy->setEnabled(false);
        return;
    }
    m_failure.clear();
    m_failureLabel->hide();
    for (const std::string& line : ExportWarnings(*diagram, m_settings.flip))
        m_warnings->addItem(Text(line));
    m_warnings->setVisible(m_warnings->count() > 0);
    m_preview->setImage(diagram->image);
    m_shown = std::move(*diagram);
    m_save->setEnabled(true);
    m_copy->setEnabled(true);
}

void CExportDialog::OnPreviewClicked(QPoint imagePoint)
{
    if (!m_shown)
        return;
    const std::optional<int> cell = DrawnCellAt(*m_shown, imagePoint);
    if (!cell)
        return;
    ToggleMark(m_settings.marks, *cell, m_settings.flip);
    Redraw();
}

void CExportDialog::OnChooseMarkColour()
{
    const QColor start =
        m_settings.markColour ? QColor::fromRgba(*m_settings.markColour) : QColor::fromRgba(kDefaultMarkColour);
    const QColor chosen = QColorDialog::getColor(start, this, QStringLiteral("印の色"), QColorDialog::ShowAlphaChannel);
    if (!chosen.isValid())
        return;
    m_settings.markColour = chosen.rgba();
    ShowSettings();
    Redraw();
}

Expected<std::string> CExportDialog::File(DiagramFormat format)
{
    if (!m_input)
        return Result::Invalid("no position");
    try {
        return m_drawer.file(*m_input, Options(format));
    } catch (const std::bad_alloc&) {
        return Result::SystemError(ENOMEM);
    }
}

void CExportDialog::OnSave()
{
    const std::vector<DiagramFormat> formats = SaveFormats(m_settings.style);
    std::vector<std::pair<std::string, std::string>> filters;
    int selected = 0;
    for (size_t n = 0; n < formats.size(); ++n) {
        filters.emplace_back(FormatLabel(formats[n]), FormatExtension(formats[n]));
        if (formats[n] == m_settings.saveFormat)
            selected = static_cast<int>(n);
    }
    CFileDialog dialog(false);
    dialog.SetFilters(filters, selected);
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    // The name's extension says the kind when it names one the style can
    // be saved as; otherwise the kind chosen in the dialog does.
    const int index = std::clamp(dialog.GetFilterIndex(), 0, static_cast<int>(formats.size()) - 1);
    DiagramFormat format = formats[static_cast<size_t>(index)];
    if (const std::optional<DiagramFormat> named = FormatFromFileName(path);
        named && std::find(formats.begin(), formats.end(), *named) != formats.end())
        format = *named;
    m_settings.saveFormat = format;
    Result written;
    {
        const WaitCursor wait;
        const Expected<std::string> file = File(format);
        if (!file.ok()) {
            AfxMessageBox(ExportFailure(file.result()));
            return;
        }
        // The file dialog has asked before a file is replaced.
        try {
            written = WriteDiagramBytesTo(path, *file, true);
        } catch (const std::bad_alloc&) {
            written = Result::SystemError(ENOMEM, path);
        }
    }
    if (!written.ok())
        AfxMessageBox("ファイルを保存できませんでした : " + path);
}

void CExportDialog::OnCopy()
{
    Expected<std::string> png = Result::SystemError(ENOMEM);
    {
        const WaitCursor wait;
        png = File(DiagramFormat::Png);
    }
    if (!png.ok()) {
        AfxMessageBox(ExportFailure(png.result()));
        return;
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArray(png->data(), static_cast<qsizetype>(png->size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace zelvanto
