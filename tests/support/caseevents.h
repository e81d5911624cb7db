#pragma once
// Record-module test support (header only, for the framework and business tests): a recorder of
// every case event a module raises, able to cancel a chosen step with the silent abort, and
// scripted windows that stand in for the list, edit and search windows.
#include "libCase.h"
#include "libtrace.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

struct TCaseEventRecord {
    QString ID;
    TCaseEventKind Kind;
    int Phase;
    TCaseItem* Item;
};

class TCaseEventRecorder {
public:
    // Records every event of the module; the handler the module had is called after recording.
    void Attach(TCaseForm* module)
    {
        TCaseEvent previous = module->OnCaseEvent;
        module->OnCaseEvent = [this, previous](TCaseForm* sender, const QString& id, TCaseEventKind kind, int phase,
                                               TCaseItem* item) {
            Events.push_back({id, kind, phase, item});
            for (const auto& a : aborts_)
                if (a.first == kind && a.second == phase) Abort();
            if (OnEvent) OnEvent(sender, id, kind, phase, item);
            if (previous) previous(sender, id, kind, phase, item);
        };
    }
    // Cancels every event of this kind and phase with the silent abort.
    void AbortOn(TCaseEventKind kind, int phase) { aborts_.push_back({kind, phase}); }
    void ClearAborts() { aborts_.clear(); }

    // "cekInsert:0" for each event, in order.
    QStringList Names() const
    {
        QStringList out;
        for (const auto& e : Events) out << TBVEnumHelper<TCaseEventKind>::EnumToString(e.Kind) + QLatin1Char(':') + QString::number(e.Phase);
        return out;
    }
    int Count(TCaseEventKind kind, int phase = -1) const
    {
        int n = 0;
        for (const auto& e : Events)
            if (e.Kind == kind && (phase < 0 || e.Phase == phase)) ++n;
        return n;
    }
    bool Has(TCaseEventKind kind, int phase = -1) const { return Count(kind, phase) > 0; }
    void Clear() { Events.clear(); }

    std::vector<TCaseEventRecord> Events;
    TCaseEvent OnEvent;   // extra work done in every event (after recording)

private:
    std::vector<std::pair<TCaseEventKind, int>> aborts_;
};

// Windows that run a script instead of showing themselves. Installed for the life of the object.
class TCaseScriptedWindows {
public:
    using Script = std::function<TCaseModalResult(TCaseForm* module)>;
    TCaseScriptedWindows()
    {
        SetCaseWindowMaker([this](TCaseWindowRole role, TCaseForm* module) -> std::unique_ptr<TCaseWindow> {
            return std::make_unique<Window>(this, role, module);
        });
    }
    ~TCaseScriptedWindows() { SetCaseWindowMaker(nullptr); }

    Script OnView, OnInput, OnSearch;   // unset: the window closes with Cancel (view: OK)
    QString SearchWhere;                 // what the search window answers it built
    int Shown[3] = {0, 0, 0};

private:
    class Window : public TCaseWindow {
    public:
        Window(TCaseScriptedWindows* owner, TCaseWindowRole role, TCaseForm* module) : owner_(owner), role_(role), module_(module) {}
        TCaseModalResult ShowModal() override
        {
            ++owner_->Shown[int(role_)];
            const Script& s = role_ == cwrView ? owner_->OnView : role_ == cwrInput ? owner_->OnInput : owner_->OnSearch;
            if (s) return s(module_);
            return role_ == cwrView ? mrOk : mrCancel;
        }
        QString SearchWhere() const override { return owner_->SearchWhere; }

    private:
        TCaseScriptedWindows* owner_;
        TCaseWindowRole role_;
        TCaseForm* module_;
    };
};
