/*
 * Keeps the lists of MIDI inputs and outputs, announces their arrival and departure, and remembers
 * the names of ports switched off. A derived service supplies the one-message Send, which the
 * other sending forms end in, and feeds ports in through AddEndpoint and RemoveEndpoint. A removed
 * endpoint leaves its list first, is then announced by EndpointRemovedEvent, and goes last to
 * endpointReleaseEvent_, whose handler deletes it. The mutex lock_ guards the lists and names; it
 * is not recursive, so events are fired and messages sent after it is released.
 */
#include "v/v_MIDI.h"

#include "v/v_App.h"
#include "v/v_EventHandler.h"
#include "v/v_EventQueue.h"
#include "v/v_Log.h"
#include "v/v_MIDIEndpoint.h"
#include "v/v_XML.h"
#include "v/native/v_MIDI_JUCE.h"

#include <Poco/AutoPtr.h>
#include <Poco/DOM/DOMParser.h>
#include <Poco/DOM/Document.h>
#include <Poco/DOM/Element.h>
#include <Poco/Exception.h>
#include <Poco/Format.h>
#include <Poco/SAX/SAXException.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>

namespace v {

namespace {

// Not owned: replacing or clearing it deletes nothing.
std::atomic<MIDI *> installed{nullptr};

MIDIEndpoint *FindByName(const std::vector<MIDIEndpoint *> &list, const std::string &name) {
  for (MIDIEndpoint *endpoint : list) {
    if (endpoint->GetName() == name) {
      return endpoint;
    }
  }
  return nullptr;
}

// The names of the direct children called `name` of the document element,
// empty ones dropped, adjacent repeats once.
std::vector<std::string> ReadNames(const Poco::XML::Element *root, const std::string &name) {
  std::vector<std::string> names;
  for (const Poco::XML::Element *element : XMLGetChildElements(root, name)) {
    std::string text;
    if (XMLGetElementText(element, text) && !text.empty())
      names.push_back(text);
  }
  // std::unique joins neighbours only: A, A, B, A becomes A, B, A.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void WriteElement(std::ostringstream &out, const char *element, const std::string &name) {
  out << "\t\t<" << element << " active=\"0\">" << XMLCDATASections(name) << "</" << element
      << ">\n";
}

} // namespace

VarMap MIDI::Options;

MIDI *MIDI::GetInstance() {
  if (MIDI *midi = installed.load()) {
    return midi;
  }
  // Made on the first call (thread-safe) and ended with the process.
  static std::unique_ptr<MIDI> platform = native::CreatePlatformMIDI();
  return platform.get();
}

void MIDI::SetInstance(MIDI *midi) {
  installed.store(midi);
}

MIDI::MIDI() {
  // For queued delivery the application must exist before the service is made; the queue is not
  // looked up again later.
  if (App *app = App::GetInstance()) {
    EndpointAddedEvent.SetEventQueue(&app->GetEventQueue());
    EndpointRemovedEvent.SetEventQueue(&app->GetEventQueue());
    EndpointChangedEvent.SetEventQueue(&app->GetEventQueue());
    endpointReleaseEvent_.SetEventQueue(&app->GetEventQueue());
  }
  endpointReleaseEvent_.AddHandler(EventHandler<MIDI, MIDIEndpoint *>(this, &MIDI::OnEndpointRelease));
  ReadDeviceSetup(Options.GetString("deviceSetup", ""));
}

void MIDI::ReadDeviceSetup(const std::string &text) {
  if (text.empty())
    return;
  try {
    Poco::XML::DOMParser parser;
    Poco::AutoPtr<Poco::XML::Document> document = parser.parseString(text);
    const Poco::XML::Element *root = document->documentElement();
    // Any direct child of that name counts as switched off; its active attribute is not looked at.
    // A parse error comes before either assignment, so both lists stay empty.
    disabledInputNames_ = ReadNames(root, "input");
    disabledOutputNames_ = ReadNames(root, "output");
  } catch (const Poco::Exception &e) {
    poco_information(Log::GetLogger("v"),
                     Poco::format("MIDI: Failed to parse deviceSetup XML: '%s'", e.message()));
  }
}

// Empty rather than pure, so a service without virtual ports need not override them.
void MIDI::CreateInput(const std::string &) {}
void MIDI::DestroyInput(const std::string &) {}
void MIDI::CreateOutput(const std::string &) {}
void MIDI::DestroyOutput(const std::string &) {}

std::string MIDI::GetDeviceSetupXML() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::ostringstream out;
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<DEVICESETUP>\n";
  // A port belongs in one place, as a listed endpoint or as a remembered name: TakeDisabledName
  // drops the name when its port shows up. One lock over all four lists keeps them from changing
  // while the document is built.
  for (const MIDIEndpoint *endpoint : inputs_)
    if (!endpoint->enabled.load())
      WriteElement(out, "input", endpoint->GetName());
  for (const std::string &name : disabledInputNames_)
    WriteElement(out, "input", name);
  for (const MIDIEndpoint *endpoint : outputs_)
    if (!endpoint->enabled.load())
      WriteElement(out, "output", endpoint->GetName());
  for (const std::string &name : disabledOutputNames_)
    WriteElement(out, "output", name);
  out << "</DEVICESETUP>";
  return out.str();
}

std::vector<std::string> MIDI::GetDisabledInputNames() const {
  std::lock_guard<std::mutex> guard(lock_);
  return disabledInputNames_;
}

std::vector<std::string> MIDI::GetDisabledOutputNames() const {
  std::lock_guard<std::mutex> guard(lock_);
  return disabledOutputNames_;
}

bool MIDI::TakeDisabledName(bool input, const std::string &name) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> &names = input ? disabledInputNames_ : disabledOutputNames_;
  // Takes one occurrence per call, so two remembered entries "A" match two arriving ports and a
  // third gets false. Search and erase share one lock, so two threads cannot take the same entry.
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end())
    return false;
  names.erase(it);
  return true;
}

void MIDI::RememberDisabledName(bool input, const std::string &name) {
  std::lock_guard<std::mutex> guard(lock_);
  (input ? disabledInputNames_ : disabledOutputNames_).push_back(name);
}

MIDI::~MIDI() {
  MIDI *self = this;
  // Clears the pointer only if it still names this service, so a successor already installed
  // stays. On failure self receives the other pointer, which is not used.
  installed.compare_exchange_strong(self, nullptr);
  // Endpoints still waiting for their release are deleted now.
  endpointReleaseEvent_.SetEventQueue(nullptr);
  // With the queue detached, OnEndpointRelease deletes at once and does not queue again. These
  // endpoints have already left the lists, so the loops below do not delete them twice.
  endpointReleaseEvent_.Dispatch();
  endpointReleaseEvent_.RemoveAllHandlers();
  std::lock_guard<std::mutex> guard(lock_);
  for (MIDIEndpoint *endpoint : inputs_) {
    delete endpoint;
  }
  for (MIDIEndpoint *endpoint : outputs_) {
    delete endpoint;
  }
}

std::vector<MIDIEndpoint *> MIDI::GetInputs() const {
  std::lock_guard<std::mutex> guard(lock_);
  return inputs_;
}

std::vector<MIDIEndpoint *> MIDI::GetOutputs() const {
  std::lock_guard<std::mutex> guard(lock_);
  return outputs_;
}

namespace {
MIDIEndpoint *At(const std::vector<MIDIEndpoint *> &list, std::size_t index) {
  return index < list.size() ? list[index] : nullptr;
}
} // namespace

MIDIEndpoint *MIDI::GetInput(std::size_t index) const {
  return At(GetInputs(), index);
}

MIDIEndpoint *MIDI::GetOutput(std::size_t index) const {
  return At(GetOutputs(), index);
}

MIDIEndpoint *MIDI::FindInput(const std::string &name) const {
  return FindByName(GetInputs(), name);
}

MIDIEndpoint *MIDI::FindOutput(const std::string &name) const {
  return FindByName(GetOutputs(), name);
}

void MIDI::Send(MIDIEndpoint *output, const std::vector<MIDIMessage> &messages) {
  for (const MIDIMessage &message : messages) {
    Send(output, message);
  }
}

void MIDI::SendRPN(MIDIEndpoint *output, const MIDIRPNMessage &message) {
  Send(output, message.ToMIDIMessages());
}

void MIDI::SendToAllOutputs(const MIDIMessage &message) {
  for (MIDIEndpoint *output : GetOutputs()) {
    Send(output, message);
  }
}

void MIDI::SendToAllOutputs(const std::vector<MIDIMessage> &messages) {
  for (const MIDIMessage &message : messages) {
    // The output list is fetched for each message. With m1, m2 and outputs A, B the order is m1 to
    // A, m1 to B, m2 to A, m2 to B; an output added in between gets only the later messages.
    SendToAllOutputs(message);
  }
}

void MIDI::SendRPNToAllOutputs(const MIDIRPNMessage &message) {
  const std::vector<MIDIMessage> messages = message.ToMIDIMessages();
  for (MIDIEndpoint *output : GetOutputs()) {
    Send(output, messages);
  }
}

void MIDI::AnnounceEndpoints() {
  for (MIDIEndpoint *input : GetInputs()) {
    // The loop runs over a copy, so a handler that runs at once may call back into the service
    // without blocking on lock_.
    EndpointAddedEvent.Notify(this, input);
  }
  for (MIDIEndpoint *output : GetOutputs()) {
    EndpointAddedEvent.Notify(this, output);
  }
}

void MIDI::AddEndpoint(MIDIEndpoint *endpoint) {
  if (!endpoint) {
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    (endpoint->IsInput() ? inputs_ : outputs_).push_back(endpoint);
  }
  EndpointAddedEvent.Notify(this, endpoint);
}

void MIDI::RemoveEndpoint(MIDIEndpoint *endpoint) {
  if (!endpoint) {
    return;
  }
  {
    // Looked up by address only: an endpoint no longer listed may be gone.
    std::lock_guard<std::mutex> guard(lock_);
    // A second removal of the same pointer finds nothing and returns, so one endpoint is not
    // released twice.
    auto input = std::find(inputs_.begin(), inputs_.end(), endpoint);
    auto output = std::find(outputs_.begin(), outputs_.end(), endpoint);
    if (input != inputs_.end()) {
      inputs_.erase(input);
    } else if (output != outputs_.end()) {
      outputs_.erase(output);
    } else {
      return;
    }
  }
  EndpointRemovedEvent.Notify(this, endpoint);
  // Must follow the removal notice, as the release may delete the endpoint at once.
  endpointReleaseEvent_.Notify(this, endpoint);
}

bool MIDI::OnEndpointRelease(void *, MIDIEndpoint *&endpoint) {
  // A removal notified while this release was already queued may still wait
  // in the queue behind it; its handlers read the endpoint, so the deletion
  // waits one more delivery.
  if (EndpointRemovedEvent.IsPending() && endpointReleaseEvent_.GetEventQueue()) {
    endpointReleaseEvent_.Notify(this, endpoint);
    return true;
  }
  delete endpoint;
  // The argument is a reference, so the caller's pointer becomes null instead of keeping a deleted
  // address.
  endpoint = nullptr;
  return true;
}

} // namespace v
