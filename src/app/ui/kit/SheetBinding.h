#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace kestrune {

class Sheet;

// Opens and closes a sheet by a Boolean that lives with its owner (a model flag). The owner
// passes each change of the flag to setPresented; when the sheet finishes for any other reason
// (the person closed it, an action accepted it), the binding writes false back through `write`,
// once. Closing by setPresented(false) writes nothing back.
class SheetBinding final : public QObject {
    Q_OBJECT

public:
    SheetBinding(Sheet& sheet, std::function<void(bool)> write, QObject* parent = nullptr);

    void setPresented(bool presented);

private:
    void finished();

    QPointer<Sheet> sheet_;
    std::function<void(bool)> write_;
    bool presented_ = false;
};

} // namespace kestrune
