#pragma once

#include "BrowserRows.h"
#include "PackTestSupport.h"
#include "gui/toolkit/LinkOpener.h"
#include "presets/browser/BrowserFileDialog.h"
#include "presets/browser/FloatingTooltip.h"
#include "presets/browser/PackCell.h"
#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/PresetBrowserImpl.h"
#include "presets/browser/PresetCell.h"

#include <memory>
#include <vector>

namespace browser_test
{
using namespace preset_test;
namespace ui = plain_preset_manager::gui::presets;
using Impl = ui::PresetBrowserComponent::Impl;
using PresetInfo = plain_preset_manager::presets::PresetInfo;
using PackInfo = plain_preset_manager::presets::PackInfo;

/** Stands in for the system's file dialogs: records each request; the test answers it. */
struct FakeFileDialogs
{
    struct Launch
    {
        ui::FileDialogRequest request;
        ui::BrowserFileDialog::Completion completion;
        bool closed = false; // the browser deleted the dialog
    };

    struct Dialog : ui::BrowserFileDialog
    {
        explicit Dialog (FakeFileDialogs& o) : owner (o) {}
        ~Dialog() override
        {
            if (record != nullptr)
                record->closed = true;
        }

        void launch (const ui::FileDialogRequest& request, Completion completion) override
        {
            record = std::make_shared<Launch> (Launch { request, std::move (completion) });
            owner.launches.push_back (record);
        }

        FakeFileDialogs& owner;
        std::shared_ptr<Launch> record;
    };

    FakeFileDialogs()
        : previous (ui::BrowserFileDialog::replaceFactory ([this] { return std::make_unique<Dialog> (*this); }))
    {
    }

    ~FakeFileDialogs() { ui::BrowserFileDialog::replaceFactory (std::move (previous)); }

    Launch& last() { return *launches.back(); }

    /** Answers the last dialog (no files: cancelled) and lets posted and background work run. */
    void answer (const juce::Array<juce::File>& files)
    {
        auto launch = launches.back();
        launch->completion (files);
        waitForLibraryWork();
        pumpMessages (10);
    }

    std::vector<std::shared_ptr<Launch>> launches;
    ui::BrowserFileDialog::Factory previous;
};

/** Records the links the browser opens instead of starting a web browser. */
struct LinkRecorder
{
    juce::StringArray urls;
    vandrelith::LinkOpener::ScopedReplacement replacement { [this] (const juce::URL& url) { urls.add (url.toString (true)); } };
};

/** A mouse event on a component, as the framework would deliver it. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, int clicks = 1, juce::Component* originator = nullptr)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, originator != nullptr ? originator : &component, now, centre, now, clicks, false };
}

/** A press and release on a component, which clicks a button at once (no message round trip). */
inline void click (juce::Component& component)
{
    const auto e = mouseEventOn (component);
    component.mouseDown (e);
    component.mouseUp (e);
}

/** A double-click on a row as the framework delivers it: two presses and releases (the second
    release with a click count of 2), then the double-click notification. */
inline void doubleClick (juce::Component& row)
{
    click (row);
    const auto e = mouseEventOn (row, 2);
    row.mouseDown (e);
    row.mouseUp (e);
    row.mouseDoubleClick (e);
}

/** The library of PackLibrary ("Factory" stock, "User", "Deep Cuts" and the INIT preset) with the
    browser on it at the host's size. */
struct BrowserFixture : PackLibrary
{
    BrowserFixture() { openBrowser(); }

    void openBrowser()
    {
        browser.reset();
        browser = std::make_unique<ui::PresetBrowserComponent> (*manager);
        browser->setSize (1274, 1066);
        browser->setVisible (true);
    }

    /** Rebuilds the library from disk with a new browser on it. */
    void reopen()
    {
        browser.reset();
        restart();
        openBrowser();
    }

    Impl& panel() { return browser->getPanel(); }
    ui::ConfirmCancelPanel& dialog() { return panel().dialogPanel; }

    /** The preset list as text: "[Pack]" for a header, the name for a preset. */
    juce::StringArray presetRows() { return browser_rows::presetRowTexts (panel()); }

    juce::StringArray packCards()
    {
        juce::StringArray names;
        for (const auto& card : panel().packListRows)
            names.add (card.pack->name);
        return names;
    }

    /** The row of the preset, scrolled into view when it was not. */
    ui::PresetCell& presetRow (const juce::String& name)
    {
        if (auto* cell = browser_rows::presetRow (panel(), [&name] (const PresetInfo& p) { return p.name == name; }))
            return *cell;
        throw std::runtime_error ("no row " + name.toStdString());
    }

    /** The pack's card, scrolled into view when it was not. */
    ui::PackCell& packCard (const juce::String& name)
    {
        if (auto* cell = browser_rows::packCard (panel(), [&name] (const PackInfo& p) { return p.name == name; }))
            return *cell;
        throw std::runtime_error ("no card " + name.toStdString());
    }

    /** Types into the open text dialog and presses its action button. */
    void answerText (const juce::String& text)
    {
        dialog().getInput().setText (text, false);
        click (dialog().getActionButton());
    }

    std::unique_ptr<ui::PresetBrowserComponent> browser;
};
} // namespace browser_test
