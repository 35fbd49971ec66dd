/*
 * Renders a BookDifference for addressbook diff, once as text and once as a JSON document. Both
 * are built from the same pieces: Place or PlaceJson for an address and port, and each record
 * shown by its telephone number and place. The gateway appears only when it changed, and its
 * addresses pass through DottedText, while a record's address is used as stored.
 */
#include "output/DiffOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/FieldBytes.h"

namespace {

QByteArray Place(const QByteArray& address, qint64 port) {
    return address + " port " + QByteArray::number(port);
}

QByteArray RecordLine(const char* kind, const AddressRecord& record) {
    // The kind is padded to eight characters so the numbers line up: "added" gets three spaces,
    // and "removed" and "changed" get one.
    return QByteArray(kind).leftJustified(8) + ShownText(record.telephoneNumber).toUtf8() + "  " +
           Place(record.ipAddress, record.port);
}

QString Text(const QByteArray& bytes) { return ShownText(bytes); }

QJsonObject PlaceJson(const QByteArray& address, qint64 port) {
    return {{"address", Text(address)}, {"port", port}};
}

QJsonObject RecordJson(const AddressRecord& record) {
    QJsonObject object = PlaceJson(record.ipAddress, record.port);
    object["telephone"] = Text(record.telephoneNumber);
    return object;
}

QJsonArray RecordsJson(const std::vector<AddressRecord>& records) {
    QJsonArray array;
    for (const AddressRecord& record : records) {
        array.append(RecordJson(record));
    }
    return array;
}

}  // namespace

QByteArray DiffText(const BookDifference& difference) {
    QByteArray text;
    if (const auto& gateway = difference.gateway) {
        text += "gateway " + Place(DottedText(gateway->oldAddress), gateway->oldPort) + " -> " +
                Place(DottedText(gateway->newAddress), gateway->newPort) + "\n";
    }
    for (const AddressRecord& record : difference.added) {
        text += RecordLine("added", record) + "\n";
    }
    for (const AddressRecord& record : difference.removed) {
        text += RecordLine("removed", record) + "\n";
    }
    for (const RecordChange& change : difference.changed) {
        // A changed record shows its old telephone and place, then only its new place.
        text += RecordLine("changed", change.before) + " -> " +
                Place(change.after.ipAddress, change.after.port) + "\n";
    }
    if (difference.reordered) {
        text += "reordered\n";
    }
    // The text is empty when the books are equal, since every line stands for a change.
    return text;
}

QByteArray DiffJson(const BookDifference& difference, const QString& oldName,
                    const QString& newName) {
    // This stays a JSON null when the gateway did not change, so the "gateway" key is always
    // written.
    QJsonValue gateway;
    if (const auto& change = difference.gateway) {
        gateway = QJsonObject{{"old", PlaceJson(DottedText(change->oldAddress), change->oldPort)},
                              {"new", PlaceJson(DottedText(change->newAddress), change->newPort)}};
    }
    QJsonArray changed;
    for (const RecordChange& change : difference.changed) {
        // Each change is named by its new telephone number.
        changed.append(QJsonObject{{"telephone", Text(change.after.telephoneNumber)},
                                   {"old", PlaceJson(change.before.ipAddress, change.before.port)},
                                   {"new", PlaceJson(change.after.ipAddress, change.after.port)}});
    }
    const QJsonObject document{{"version", 1},
                               {"command", "addressbook diff"},
                               {"old", oldName},
                               {"new", newName},
                               {"equal", difference.Empty()},
                               {"gateway", gateway},
                               {"added", RecordsJson(difference.added)},
                               {"removed", RecordsJson(difference.removed)},
                               {"changed", changed},
                               {"reordered", difference.reordered}};
    return QJsonDocument(document).toJson();
}
