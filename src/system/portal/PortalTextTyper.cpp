#include "system/portal/PortalTextTyper.h"

#include "config/Log.h"
#include "system/portal/RemoteDesktopChordSender.h"

namespace sayvane::portal {

namespace {

constexpr quint32 kReturn = 0xff0d;
constexpr quint32 kTab = 0xff09;

}  // namespace

PortalTextTyper::PortalTextTyper(RemoteDesktopChordSender* session, std::shared_ptr<void> keepAlive, Watch watch)
    : m_session(session), m_keepAlive(std::move(keepAlive)), m_watch(std::move(watch))
{}

std::optional<quint32> PortalTextTyper::keysymOf(char32_t character)
{
    if (character == U'\n')
        return kReturn;
    if (character == U'\t')
        return kTab;
    if (character == U'\r')
        return 0;
    // Printable ASCII characters are their own key symbols.
    if (character >= 0x20 && character <= 0x7e)
        return quint32(character);
    return std::nullopt;
}

BackendInfo PortalTextTyper::backendInfo() const
{
    if (!m_session)
        return {QStringLiteral("portal"), tr("no remote-control session of the desktop's portal")};
    if (!m_session->ready())
        return {QStringLiteral("portal"), m_session->notReadyReason()};
    return {QStringLiteral("portal"), {}};
}

void PortalTextTyper::type(const QString& text, Done done)
{
    const std::shared_ptr<Typing> typing = beginTyping(text, std::move(done));
    if (!typing)
        return;
    for (const uint character : std::as_const(typing->characters)) {
        if (!keysymOf(char32_t(character))) {
            Log::log(QStringLiteral("insert: the portal's keyboard cannot type U+%1, so the text is not typed")
                         .arg(character, 4, 16, QLatin1Char('0')));
            typing->end(Result::End::failed);
            return;
        }
    }
    if (m_watch.focusedWindow)
        typing->window = m_watch.focusedWindow();
    typeNext(typing);
}

void PortalTextTyper::typeNext(const std::shared_ptr<Typing>& typing)
{
    if (typing->typed >= typing->characters.size()) {
        typing->end(Result::End::finished);
        return;
    }
    if (typing->typed > 0) {
        if (m_watch.keyHeld && m_watch.keyHeld().value_or(false)) {
            Log::log(QStringLiteral("insert: typing stopped by a key press after %1 of %2 characters")
                         .arg(typing->typed)
                         .arg(typing->characters.size()));
            typing->end(Result::End::keyPressed);
            return;
        }
        if (typing->window && m_watch.focusedWindow && m_watch.focusedWindow() != typing->window) {
            Log::log(QStringLiteral("insert: typing stopped as the focus moved after %1 of %2 characters")
                         .arg(typing->typed)
                         .arg(typing->characters.size()));
            typing->end(Result::End::focusMoved);
            return;
        }
    }
    if (!m_session) {
        typing->end(Result::End::failed);
        return;
    }
    const quint32 keysym = keysymOf(char32_t(typing->characters[typing->typed])).value_or(0);
    if (keysym == 0) {
        ++typing->typed;
        typeNext(typing);
        return;
    }
    QPointer<PortalTextTyper> self(this);
    m_session->sendKeysyms({{keysym, true}, {keysym, false}}, [self, typing](bool sent) {
        if (!self) {
            typing->end(Result::End::failed);
            return;
        }
        if (!sent) {
            typing->end(Result::End::failed);
            return;
        }
        ++typing->typed;
        self->typeNext(typing);
    });
}

}  // namespace sayvane::portal
