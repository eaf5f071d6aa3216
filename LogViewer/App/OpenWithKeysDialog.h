#pragma once

// File > Open with Keys…: an enciphered file and the keys to read it with, a site's settings
// file or the key's halves typed in.

#include "LogViewer/Model/GivenKeys.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace HVX::LogViewer::App {

class OpenWithKeysDialog : public QDialog {
    Q_OBJECT
public:
    // file and keys fill the fields (the keys remembered for the file, say); either may be empty.
    OpenWithKeysDialog(const QString& file, const Model::GivenKeys& keys, QWidget* parent = nullptr);

    // What was chosen (valid once accepted).
    QString File() const;
    Model::GivenKeys Keys() const;

    QLineEdit* FileField() const { return m_File; }
    QLineEdit* SettingsField() const { return m_Settings; }
    QLineEdit* KeyAField() const { return m_KeyA; }
    QLineEdit* KeyBField() const { return m_KeyB; }
    QLineEdit* ChainField() const { return m_Chain; }
    QRadioButton* TypedChoice() const { return m_Typed; }
    // Why the last accept was refused (empty: none).
    QString Message() const;

    // Accepts only a file and keys that make a key; otherwise says why in the dialog.
    void accept() override;

private:
    void UpdateFields();

    QLineEdit* m_File = nullptr;
    QRadioButton* m_FromSettings = nullptr;
    QRadioButton* m_Typed = nullptr;
    QLineEdit* m_Settings = nullptr;
    QLineEdit* m_KeyA = nullptr;
    QLineEdit* m_KeyB = nullptr;
    QLineEdit* m_Chain = nullptr;
    QLabel* m_Message = nullptr;
};

} // namespace HVX::LogViewer::App
