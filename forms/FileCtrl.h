// A drive selector linked to a directory list, and the directory list with its
// directory label.
#pragma once

#include "Controls.h"

class TDirectoryListBox;
class TLabel;

// The drives as "c: VOLUME" (letter, colon, volume name); choosing one moves
// the linked directory list to that drive's current folder.
class TDriveComboBox : public TWinControl {
public:
    TDriveComboBox();

    char Drive() const { return drive_; }
    // Selects the drive without moving the directory list; the list calls it.
    void SetDrive(char letter);

    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;
    void Loaded(TReader& reader) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CommandNotify(WORD code) override;

private:
    void FillDrives();

    char drive_ = 0;
    TDirectoryListBox* dirList_ = nullptr;
    std::string dirListName_;
};

// The current folder's ancestors from the drive's root down, then its
// subfolders. Double-click or Enter on an entry opens it. The list's folder is
// the process's current directory.
class TDirectoryListBox : public TWinControl {
public:
    TDirectoryListBox();

    TNotifyEvent OnChange;

    // The current folder as a full path; a drive root ends in a backslash (C:\),
    // any other folder does not.
    std::string Directory() const { return directory_; }
    // Moves to the folder, when its text differs from the current one: makes
    // it the process's current directory, refills the list, updates the
    // directory label and the drive selector, and raises OnChange. An empty
    // text changes nothing. Throws EInOutError with the system's error code
    // when the folder cannot be entered.
    void SetDirectory(const std::string& directory);
    // Moves to the current folder of a drive (the drive selector's choice).
    void SetDrive(char letter);
    void SetDriveCombo(TDriveComboBox* combo) { driveCombo_ = combo; }

    bool ReadProperty(const std::string& name, const TPropertyValue& value, TReader& reader) override;
    void Loaded(TReader& reader) override;
    void WndProc(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void CommandNotify(WORD code) override;

private:
    void Fill();
    void OpenSelected();
    void DrawItem(const DRAWITEMSTRUCT& item);
    std::string PathOfItem(int index) const;

    std::string directory_;
    int itemHeight_ = 16;
    int ancestorCount_ = 0;  // items 0 .. ancestorCount_-1 are the path's folders, the last the current one
    TLabel* dirLabel_ = nullptr;
    std::string dirLabelName_;
    TDriveComboBox* driveCombo_ = nullptr;
};
