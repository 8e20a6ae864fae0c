// The message-pumping wait, the warning question, registered message names, closing helpers.
#pragma once

#include <QString>

class QObject;

// The message-pumping wait, the warning question, registered message names and the closing
// of the datasets that a component or the whole application owns.

// Returns when more than ms milliseconds have passed on the clock's tick counter (at least
// 5 ms), letting queued messages run all the while. When the 32-bit counter wraps during the
// wait, the measurement starts again, so the wait never ends early.
void delayMilSecs(int ms);

// Asks the warning question with Yes and No, with the default cursor shown meanwhile (the
// previous cursor comes back afterwards, also when the dialog fails); true only for Yes.
bool Caution(const QString& text);

// The identifier of the family-wide message registered under the name (letter case ignored);
// 0, with the reason on standard error, when it cannot be registered or does not fit 16 bits.
quint16 RegStr(const QString& name);

// The dataset notification messages of this executable, registered by
// RegisterDataSetMessages at start: the executable's full path followed by "OpenData",
// "CloseData" and "RefreshData". Only msgCloseData is posted; nothing here handles them.
extern quint16 msgOpenData;
extern quint16 msgCloseData;
extern quint16 msgRefreshData;

void RegisterDataSetMessages();

// A dataset component: a table with an active flag. The table layer's components are
// QObjects that also implement this interface, owned (parented) by their data module.
class IDataSet {
public:
    virtual ~IDataSet() = default;
    virtual bool Active() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Refresh() = 0;
};

// Closes an active dataset, posts msgCloseData (0, 0) to the application object (the
// application's hidden window) and lets pending messages run. An inactive dataset is left
// alone and nothing is posted. Errors are swallowed.
void CloseDataSet(IDataSet* dataSet);

// Closes every dataset in the component's ownership tree (its QObject children, in order,
// and theirs), ignoring errors, with the hourglass cursor shown meanwhile.
void CloseAllCompDataSet(QObject* component);

// Applies CloseAllCompDataSet to every child of the application object. The data module is
// parented to the application object, so this closes all of its tables.
void CloseApplicationDataSet();
