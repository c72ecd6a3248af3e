#include "QVMappingView.h"

QVMappingView::~QVMappingView() = default;

void QVMappingView::LogMIDIMessage(const std::string &, const v::MIDIMessage &) {}

void QVMappingView::LogOSCMessage(const Poco::Net::SocketAddress &, const std::string &, float) {}
