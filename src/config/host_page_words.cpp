/*
 * Supplies the fixed Chinese and English sentences that the host shows on its own page. A caller
 * first turns a locale name into a Language and then passes that to the other functions, which
 * select by reason or by load failure. Nothing here keeps state, and the returned views point at
 * string literals, so they stay valid for the whole run. The texts are plain words, not markup:
 * whoever puts them into a page has to escape them.
 */
#include "config/host_page_words.h"

#include <cctype>

#include "config/product_text.h"

namespace qovin {

// Each character goes through unsigned char because tolower is undefined for negative values. The
// length is tested before index 2 is read, so "zh" matches by its size alone, "ZH_tw" by its
// underscore, while "zha" and an empty name give English.
Language languageOfLocale(std::string_view localeName) {
  // "zh" alone or followed by a separator: not "zha" (Zhuang) or "zhx".
  const bool chinese = localeName.size() >= 2 && std::tolower(static_cast<unsigned char>(localeName[0])) == 'z' &&
                       std::tolower(static_cast<unsigned char>(localeName[1])) == 'h' &&
                       (localeName.size() == 2 || localeName[2] == '-' || localeName[2] == '_' ||
                        localeName[2] == '.' || localeName[2] == '@');
  return chinese ? Language::SimplifiedChinese : Language::English;
}

// The braces fill headline, advice and button by position. The product name joins the literal
// after it by adjacency, so a comma between them would shift the fields.
HostPageWords hostPageWords(HostPageReason reason, Language language) {
  const bool zh = language == Language::SimplifiedChinese;
  switch (reason) {
    case HostPageReason::Unreachable:
      if (zh) return {QOVIN_PRODUCT_NAME " 暂时无法连接到助手。", "请检查网络连接。一旦可以连接，助手会自动重新加载。", "重试"};
      return {QOVIN_PRODUCT_NAME " cannot reach the assistant right now.",
              "Check the network connection. The assistant loads again by itself as soon as it can be reached.",
              "Try again"};
    case HostPageReason::OtherSiteUnreachable:
      if (zh) return {"助手打开的页面无法加载。", "请返回助手，再从那里重试。", "返回助手"};
      return {"The page the assistant opened could not be loaded.",
              "Go back to the assistant and try again from there.", "Back to the assistant"};
    case HostPageReason::EngineNotStarted:
      if (zh) return {QOVIN_PRODUCT_NAME " 无法重新启动助手的视图。", "您的登录状态已保留。请点击“重试”再启动一次。", "重试"};
      return {QOVIN_PRODUCT_NAME " could not start the assistant's view again.",
              "Your login is kept. Try again to start it once more.", "Try again"};
    // Leaves the switch for the texts at the end, which also means that the function returns
    // something for a value without a case.
    case HostPageReason::EngineEndedRepeatedly:
      break;
  }
  if (zh) return {QOVIN_PRODUCT_NAME " 已停止显示助手：它的页面连续多次意外结束。", "您的登录状态已保留。请点击“重试”再加载一次。", "重试"};
  return {QOVIN_PRODUCT_NAME " stopped showing the assistant: its page ended several times in a row.",
          "Your login is kept. Try again to load the assistant once more.", "Try again"};
}

HostPageFrame hostPageFrame(Language language) {
  if (language == Language::SimplifiedChinese) {
    // "{seconds}" must stay spelled exactly so in both languages: the script from hostPageHtml
    // replaces that text with the number.
    return {"zh-CN", QOVIN_PRODUCT_NAME, "{seconds} 秒后自动重试。", "正在重试…"};
  }
  return {"en", QOVIN_PRODUCT_NAME, "Trying again in {seconds} s.", "Trying again…"};
}

std::string_view loadFailureWords(LoadFailure failure, Language language) {
  const bool zh = language == Language::SimplifiedChinese;
  switch (failure) {
    case LoadFailure::NameNotResolved:
      return zh ? "找不到服务器的名称。这台电脑可能没有联网。"
                : "The server name could not be found. The computer may be offline.";
    case LoadFailure::Disconnected: return zh ? "这台电脑的网络连接已断开。" : "The computer lost its network connection.";
    case LoadFailure::ServerUnreachable: return zh ? "无法连接到服务器。" : "The server could not be reached.";
    case LoadFailure::Timeout: return zh ? "服务器响应超时。" : "The server took too long to answer.";
    case LoadFailure::ConnectionInterrupted:
      return zh ? "与服务器的连接中断了。" : "The connection to the server was interrupted.";
    case LoadFailure::CertificateInvalid:
      return zh ? "与服务器的安全连接失败：它的证书无效。"
                : "The secure connection to the server failed: its certificate is not valid.";
    case LoadFailure::BadResponse: return zh ? "服务器返回了无法读取的应答。" : "The server sent an answer that could not be read.";
    case LoadFailure::RedirectFailed:
      return zh ? "服务器把请求转到了一个无法打开的地址。" : "The server sent the request on to an address that failed.";
    // The general sentence at the end serves this case.
    case LoadFailure::Other: break;
  }
  return zh ? "页面无法加载。" : "The page could not be loaded.";
}

}  // namespace qovin
