#pragma once

#include <optional>
#include <string>

namespace gridexport {

// A run's hold on the folder it writes into, so that two runs never write into one folder at once: a stack holds
// its folder alone for the length of the run; single exports share theirs, and each puts its pair in place in a
// turn of its own. A run that cannot have the hold refuses at once, naming the folder. The hold is a lock on the
// folder itself (when a stack exchanges the folder for a new one, the new one is locked before it takes the name);
// a single export is under way while its work folder is held (see WorkFolderName), so a stack refuses a folder
// that holds one, and a single export takes its hold once its work folder is there.
class FolderHold {
public:
    enum class Kind { shared, sole };
    // Raises std::runtime_error naming the folder when another run holds it, or it cannot be opened. A shared hold
    // is only a look: it holds nothing after the constructor.
    FolderHold(const std::string& folder, Kind kind);
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    ~FolderHold();

    const std::string& Folder() const { return m_folder; }
    // The folder as it was held, whatever its name names later.
    int Descriptor() const { return m_descriptor; }

    // The moment in which a single export puts its files in place: the folder held alone. Waits a moment for the
    // other single exports' turns; raises std::runtime_error naming the folder when a stack took the folder in
    // between. Nothing for a sole hold, which has the folder already, or for none (a run that wrote nothing).
    class Turn {
    public:
        explicit Turn(const std::optional<FolderHold>& hold);
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn();

    private:
        int m_descriptor = -1;
    };

private:
    std::string m_folder;
    Kind m_kind;
    int m_descriptor = -1;
};

}  // namespace gridexport
