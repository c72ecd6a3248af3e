#include "QVHandOff.h"

#include "qvtest_Env.h"
#include "qvtest_LogCapture.h"

#include <gtest/gtest.h>

#include <Poco/Format.h>
#include <Poco/Net/DatagramSocket.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/NetworkInterface.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Path.h>

#include <unistd.h>

namespace {

TEST(QVHandOff, PortIsTheNameHashFoldedIntoTheUserRange) {
  EXPECT_EQ(QVHandOff::Port("Quorvane"), 19913);
  EXPECT_EQ(QVHandOff::Port("abc"), 22998);
  EXPECT_EQ(QVHandOff::Port(""), 5381 % 55500 + 10035);
}

TEST(QVHandOff, TheLockIsHeldByOneOpenerAtATime) {
  const std::string path = QVHandOff::LockPath("QuorvaneTest");
  EXPECT_EQ(path, std::string(std::getenv("XDG_RUNTIME_DIR")) + "/QuorvaneTest.lock");
  EXPECT_TRUE(QVHandOff::TakeInstanceLock(path));
  EXPECT_FALSE(QVHandOff::TakeInstanceLock(path));
}

class HandOffSocket : public ::testing::Test {
protected:
  void SetUp() override {
    // A port of its own per test process, so parallel tests do not meet.
    port = static_cast<std::uint16_t>(40000 + getpid() % 20000);
    ASSERT_TRUE(receiver.Listen(port));
  }
  std::optional<std::string> ReceiveSoon() {
    for (int i = 0; i < 100; ++i) {
      if (auto text = receiver.Receive())
        return text;
      usleep(10000);
    }
    return std::nullopt;
  }
  std::uint16_t port = 0;
  QVHandOff receiver;
};

TEST_F(HandOffSocket, RelativePathsArriveAbsoluteAndEmptyDatagramsAsEmptyPaths) {
  EXPECT_FALSE(receiver.Receive().has_value()); // nothing waiting: no block
  ASSERT_TRUE(QVHandOff::Send("shaders/demo.qvproj", port));
  EXPECT_EQ(ReceiveSoon(), Poco::Path::current() + "shaders/demo.qvproj");
  ASSERT_TRUE(QVHandOff::Send("/abs/x.qvproj", port));
  EXPECT_EQ(ReceiveSoon(), "/abs/x.qvproj");
  ASSERT_TRUE(QVHandOff::Send("", port));
  EXPECT_EQ(ReceiveSoon(), "");
}

TEST_F(HandOffSocket, OverlongDatagramsAreDroppedNotCut) {
  qvtest::LogCapture::Get().Clear();
  Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress::IPv4);
  const std::string longPath = "/" + std::string(300, 'a');
  sender.sendTo(longPath.data(), static_cast<int>(longPath.size()),
                Poco::Net::SocketAddress("127.0.0.1", port));
  const std::string exact = "/" + std::string(254, 'b');
  sender.sendTo(exact.data(), static_cast<int>(exact.size()),
                Poco::Net::SocketAddress("127.0.0.1", port));
  // The long one is dropped (and logged); the next one arrives whole.
  usleep(100000);
  EXPECT_EQ(receiver.Receive(), std::nullopt);
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Ignoring hand-off of 301 bytes"));
  EXPECT_EQ(ReceiveSoon(), exact);
}

// While the instance listens, nobody else can bind its port, with or without
// asking for address and port reuse: the paths reach this instance only.
TEST_F(HandOffSocket, ASecondBindOfThePortFails) {
  qvtest::LogCapture::Get().Clear();
  QVHandOff second;
  EXPECT_FALSE(second.Listen(port));
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains(
      Poco::format("Cannot listen for other instances on port %hu", port)));
  for (const bool reuse : {false, true}) {
    Poco::Net::DatagramSocket other(Poco::Net::SocketAddress::IPv4);
    EXPECT_THROW(other.bind(Poco::Net::SocketAddress("127.0.0.1", port), reuse, reuse),
                 Poco::Net::NetException)
        << "reuse " << reuse;
  }
  ASSERT_TRUE(QVHandOff::Send("/still/here.qvproj", port));
  EXPECT_EQ(ReceiveSoon(), "/still/here.qvproj");
}

// A datagram whose source is not a loopback address is logged and dropped;
// the next one from loopback still arrives.
TEST_F(HandOffSocket, DatagramsFromOtherAddressesAreIgnored) {
  std::string outside;
  for (const auto &face : Poco::Net::NetworkInterface::list()) {
    const Poco::Net::IPAddress &address = face.address();
    if (address.family() == Poco::Net::IPAddress::IPv4 && !address.isLoopback() &&
        !address.isWildcard()) {
      outside = address.toString();
      break;
    }
  }
  if (outside.empty())
    GTEST_SKIP() << "this machine has no IPv4 address besides loopback";
  qvtest::LogCapture::Get().Clear();
  Poco::Net::DatagramSocket sender(Poco::Net::SocketAddress::IPv4);
  sender.bind(Poco::Net::SocketAddress(outside, 0));
  const std::string path = "/from/outside.qvproj";
  sender.sendTo(path.data(), static_cast<int>(path.size()),
                Poco::Net::SocketAddress("127.0.0.1", port));
  ASSERT_TRUE(QVHandOff::Send("/from/inside.qvproj", port));
  EXPECT_EQ(ReceiveSoon(), "/from/inside.qvproj");
  EXPECT_TRUE(qvtest::LogCapture::Get().Contains("Ignoring hand-off from '" + outside + ":"))
      << outside;
}

} // namespace
