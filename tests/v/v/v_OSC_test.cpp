#include "v/v_OSC.h"

#include <osc/OscException.h>

#include <gtest/gtest.h>

#include <string>

namespace {

const Poco::Net::SocketAddress kSender("127.0.0.1", 9000);

TEST(OSC, ReceivedMessageParsesItsOwnCopy) {
  v::OSCOutboundPacket packet(1024);
  packet.GetStream() << osc::BeginMessage("/fader/1") << 0.25f << osc::EndMessage;
  std::string bytes(packet.Data(), packet.Size());
  v::OSCReceivedMessage message(bytes.data(), bytes.size(), kSender);
  bytes.assign(bytes.size(), '\0'); // the message keeps its own bytes
  EXPECT_EQ(message.GetAddressPattern(), "/fader/1");
  EXPECT_EQ(message.GetSender(), kSender);
  ASSERT_EQ(message.GetMessage().ArgumentCount(), 1u);
  EXPECT_FLOAT_EQ(message.GetMessage().ArgumentsBegin()->AsFloat(), 0.25f);
}

TEST(OSC, MalformedMessagesThrowTheLibrarysException) {
  const char five[8] = {'/', 'a', 0, 0, ','};
  EXPECT_THROW(v::OSCReceivedMessage(five, 5, kSender), osc::MalformedPacketException);
  EXPECT_THROW(v::OSCReceivedMessage(five, 0, kSender), osc::MalformedPacketException);
  const char unterminated[4] = {'/', 'a', 'b', 'c'};
  EXPECT_THROW(v::OSCReceivedMessage(unterminated, 4, kSender), osc::MalformedMessageException);
}

TEST(OSC, PacketOverflowIsTheStreamsError) {
  v::OSCOutboundPacket packet(16);
  const std::string address(32, 'a');
  EXPECT_THROW(packet.GetStream() << osc::BeginMessage(address.c_str()) << osc::EndMessage,
               osc::OutOfBufferMemoryException);
}

TEST(OSC, SocketOnAPortInUseSendsNothing) {
  // Held without address reuse, the port cannot be bound a second time.
  Poco::Net::DatagramSocket holder(Poco::Net::SocketAddress::IPv4);
  holder.bind(Poco::Net::SocketAddress("0.0.0.0", 0), false);
  v::OSCUDPSocket socket(holder.address().port(), Poco::Net::SocketAddress::IPv4);
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_EQ(socket.GetAddress().port(), 0);
  v::OSCOutboundPacket packet(64);
  packet.GetStream() << osc::BeginMessage("/x") << 1.0f << osc::EndMessage;
  socket.SendTo("127.0.0.1", holder.address().port(), packet);
  holder.setReceiveTimeout(Poco::Timespan(0, 200000));
  char buffer[64];
  EXPECT_THROW(holder.receiveBytes(buffer, sizeof(buffer)), Poco::TimeoutException);
}

} // namespace
