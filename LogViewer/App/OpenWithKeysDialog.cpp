/*
 * Builds the dialog that asks for an enciphered file and one of two kinds of key, a settings file
 * or typed halves with a chaining block. Two exclusive radio buttons pick the kind, and their
 * state decides both which fields are enabled and which ones Keys() reads. On Open, accept() puts
 * the current input through Model::MakeGivenKeys as a trial; an error stays in the message label
 * and keeps the dialog open, so the caller reads File() and Keys() after a successful accept.
 */
#include "LogViewer/App/OpenWithKeysDialog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace HVX::LogViewer::App {

namespace {

// A path field with its Browse button, the button opening a file panel as a sheet.
QHBoxLayout* PathRow(QLineEdit* field, const QString& panelTitle, const QString& filter, QWidget* parent)
{
    // The row and its layout have no parent yet; adding the row to the form hands it over to the
    // dialog's layout.
    auto* row = new QHBoxLayout;
    auto* browse = new QPushButton(QObject::tr("Browse…"), parent);
    browse->setAccessibleName(panelTitle);
    row->addWidget(field, 1);
    row->addWidget(browse);
    QObject::connect(browse, &QPushButton::clicked, parent, [field, panelTitle, filter, parent] {
        // The panel starts in the folder of the path now in the field. open() returns at once, so
        // the panel lives on the heap and deletes itself on closing.
        auto* panel = new QFileDialog(parent, panelTitle, QFileInfo(field->text()).absolutePath(), filter);
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setFileMode(QFileDialog::ExistingFile);
        panel->setWindowModality(Qt::WindowModal);
        // Cancelling the panel emits no fileSelected, so the field then keeps its text.
        QObject::connect(panel, &QFileDialog::fileSelected, field, &QLineEdit::setText);
        panel->open();
    });
    return row;
}

} // namespace

OpenWithKeysDialog::OpenWithKeysDialog(const QString& file, const Model::GivenKeys& keys, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Open with Keys"));
    setObjectName(QStringLiteral("openWithKeysDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    m_File = new QLineEdit(file, this);
    m_File->setObjectName(QStringLiteral("keysFile"));
    m_File->setAccessibleName(tr("Enciphered file"));
    auto* fileLabel = new QLabel(tr("&File:"), this);
    fileLabel->setBuddy(m_File);
    form->addRow(fileLabel, PathRow(m_File, tr("Choose the enciphered file"), tr("All files (*)"), this));

    // Both radio buttons have the dialog as parent, which makes them exclusive: checking one
    // unchecks the other.
    m_FromSettings = new QRadioButton(tr("Keys of a site's &settings file:"), this);
    m_FromSettings->setObjectName(QStringLiteral("keysFromSettings"));
    m_Settings = new QLineEdit(keys.settingsFile, this);
    m_Settings->setObjectName(QStringLiteral("keysSettingsFile"));
    m_Settings->setAccessibleName(tr("Settings file with the keys"));
    m_Settings->setToolTip(tr("An INI file whose [Logging] section sets EncryptionKeyA, EncryptionKeyB and "
                              "EncryptionChainBlock, as the site's remote or utility log settings do"));
    m_Settings->setPlaceholderText(tr("TavrinRemoteLogging.ini"));
    form->addRow(m_FromSettings, PathRow(m_Settings, tr("Choose the settings file"), tr("Settings files (*.ini);;All files (*)"), this));

    m_Typed = new QRadioButton(tr("Key &typed in:"), this);
    m_Typed->setObjectName(QStringLiteral("keysTyped"));
    form->addRow(m_Typed, new QLabel(tr("kept for this run only, never written to a file"), this));
    // Makes one masked field for a key half; the object name must be Latin-1 text.
    const auto secret = [this](const char* name, const QString& accessible, const QString& value) {
        auto* field = new QLineEdit(value, this);
        field->setObjectName(QLatin1StringView(name));
        field->setAccessibleName(accessible);
        field->setEchoMode(QLineEdit::Password);
        return field;
    };
    m_KeyA = secret("keysKeyA", tr("Key A"), keys.keyA);
    // The limit also cuts a value already in the field, so a given key half longer than 8
    // characters keeps its first 8.
    m_KeyA->setMaxLength(8);
    m_KeyB = secret("keysKeyB", tr("Key B"), keys.keyB);
    m_KeyB->setMaxLength(8);
    m_Chain = new QLineEdit(keys.chain, this);
    m_Chain->setObjectName(QStringLiteral("keysChain"));
    m_Chain->setAccessibleName(tr("Chaining block"));
    m_Chain->setPlaceholderText(tr("16 hexadecimal digits; empty: the built-in one"));
    m_Chain->setMaxLength(16);
    auto* keyALabel = new QLabel(tr("Key &A:"), this);
    keyALabel->setBuddy(m_KeyA);
    auto* keyBLabel = new QLabel(tr("Key &B:"), this);
    keyBLabel->setBuddy(m_KeyB);
    auto* chainLabel = new QLabel(tr("&Chaining block:"), this);
    chainLabel->setBuddy(m_Chain);
    form->addRow(keyALabel, m_KeyA);
    form->addRow(keyBLabel, m_KeyB);
    form->addRow(chainLabel, m_Chain);

    // A settings file wins over typed keys when both are given, and with no keys at all the
    // settings choice is the default. For example, a key A with no settings file checks m_Typed.
    const bool typed = keys.settingsFile.isEmpty() && !keys.IsEmpty();
    (typed ? m_Typed : m_FromSettings)->setChecked(true);
    // One button's signal is enough, as each change of choice toggles both. It is connected after
    // the initial choice, so the constructor calls UpdateFields() itself once the fields exist.
    connect(m_FromSettings, &QRadioButton::toggled, this, &OpenWithKeysDialog::UpdateFields);

    m_Message = new QLabel(this);
    m_Message->setObjectName(QStringLiteral("keysMessage"));
    m_Message->setWordWrap(true);
    // Plain text shows an error literally, even if it quotes input that looks like markup.
    m_Message->setTextFormat(Qt::PlainText);
    m_Message->hide();
    layout->addWidget(m_Message);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &OpenWithKeysDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    UpdateFields();
    resize(560, sizeHint().height());
}

QString OpenWithKeysDialog::File() const { return m_File->text().trimmed(); }

// Fills in just the side that is checked, so text left in the disabled fields never reaches the
// caller. The key halves are not trimmed, since a space may be part of a key; the paths and the
// chaining block are.
Model::GivenKeys OpenWithKeysDialog::Keys() const
{
    Model::GivenKeys keys;
    if (m_FromSettings->isChecked()) {
        keys.settingsFile = m_Settings->text().trimmed();
    } else {
        keys.keyA = m_KeyA->text();
        keys.keyB = m_KeyB->text();
        keys.chain = m_Chain->text().trimmed();
    }
    return keys;
}

QString OpenWithKeysDialog::Message() const { return m_Message->isVisible() ? m_Message->text() : QString(); }

// Disabling a field keeps its text, so switching the choice back and forth loses nothing.
void OpenWithKeysDialog::UpdateFields()
{
    const bool fromSettings = m_FromSettings->isChecked();
    m_Settings->setEnabled(fromSettings);
    for (QLineEdit* field : {m_KeyA, m_KeyB, m_Chain}) field->setEnabled(!fromSettings);
}

// Checks the empty cases first to give them their own messages, then tries to make the keys. The
// candidates in made are dropped: what counts here is whether error stays empty. Whether the
// chosen file exists is not checked at this point.
void OpenWithKeysDialog::accept()
{
    QString error;
    std::vector<HVX::Logging::Sources::KeyCandidate> made;
    if (File().isEmpty())
        error = tr("Choose the file to open.");
    else if (m_FromSettings->isChecked() && m_Settings->text().trimmed().isEmpty())
        error = tr("Choose the settings file that holds the keys, or type the key in.");
    else
        Model::MakeGivenKeys(Keys(), made, error);
    // A successful attempt also clears and hides the message of an earlier refusal.
    m_Message->setText(error);
    m_Message->setVisible(!error.isEmpty());
    if (error.isEmpty()) QDialog::accept();
}

} // namespace HVX::LogViewer::App
